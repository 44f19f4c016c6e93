#include "text/AsciiCase.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Only A-Z change: the bytes of UTF-8 letters ("Ä" is C3 84) and the neighbours of the range stay,
// so a name never turns into another name's bytes.
TEST(AsciiCase, LowerAsciiChangesOnlyCapitalAsciiLetters) {
    EXPECT_EQ(LowerAscii("Track 01 - AZaz@[`{.MP3"), "track 01 - azaz@[`{.mp3");
    EXPECT_EQ(LowerAscii("\xC3\x84rger \xC3\xA4"), "\xC3\x84rger \xC3\xA4");
    EXPECT_EQ(LowerAscii('Q'), 'q');
    EXPECT_EQ(LowerAscii('\xC3'), '\xC3');
    EXPECT_EQ(LowerAscii(std::string()), "");
}

} // namespace
