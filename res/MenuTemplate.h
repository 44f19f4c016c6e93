// Menus as data: the items of a plain menu, in order.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

struct MenuItem {
    int id;           // 0 for a separator
    const char* text; // empty for a separator; '&' marks the mnemonic
};

constexpr bool IsSeparator(const MenuItem& item) {
    return item.id == 0;
}

// The character after it is the item's mnemonic ("E&xit Program": x); doubled it is a literal one.
inline constexpr char kMnemonicMarker = '&';

// Calls `shown(c, isMnemonic)` for each byte of `text` as the menu shows it: markers are dropped
// and a doubled marker gives one. Byte by byte is safe for UTF-8, whose multi-byte characters
// never contain the ASCII marker.
template <typename Shown>
constexpr void ForEachShownChar(std::string_view text, Shown shown) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kMnemonicMarker && i + 1 < text.size()) {
            ++i;
            shown(text[i], text[i] != kMnemonicMarker);
        } else {
            shown(text[i], false);
        }
    }
}

// IDR_TRAYMENU: the notification-area icon's popup menu.
extern const std::span<const MenuItem> kTrayMenu;
