/*
 * Checks that CommandForMnemonic returns the command whose label marks the given letter with '&',
 * in either case, and 0 when no item marks it.
 */
#include "ui/wayland/MenuMnemonics.h"

#include "res/MenuTemplate.h"
#include "res/resource.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TEST(MenuMnemonics, FindsTheTrayMenusCommandsByTheirMarkedLetterInEitherCase) {
    EXPECT_EQ(CommandForMnemonic(kTrayMenu, U's'), ID_SETTINGS);
    EXPECT_EQ(CommandForMnemonic(kTrayMenu, U'A'), ID_ABOUT);
    EXPECT_EQ(CommandForMnemonic(kTrayMenu, U'x'), ID_EXIT);
    // 'E' begins "E&xit Program" but is not its mnemonic; the separator has none.
    EXPECT_EQ(CommandForMnemonic(kTrayMenu, U'e'), 0);
    EXPECT_EQ(CommandForMnemonic(kTrayMenu, U'p'), 0);
    EXPECT_EQ(CommandForMnemonic(kTrayMenu, 0), 0);
}

TEST(MenuMnemonics, TakesADoubledAmpersandAsText) {
    constexpr std::array items{
        MenuItem{1, "Salt && Pepper"},
        MenuItem{2, "Fish && &Chips"},
        MenuItem{3, "Trailing &"},
    };
    EXPECT_EQ(CommandForMnemonic(items, U'c'), 2);
    // '&&' is literal text, so neither '&' nor the space after it counts as marked, and a trailing
    // '&' marks nothing.
    EXPECT_EQ(CommandForMnemonic(items, U'&'), 0);
    EXPECT_EQ(CommandForMnemonic(items, U' '), 0);
}

} // namespace
