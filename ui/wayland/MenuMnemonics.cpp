#include "ui/wayland/MenuMnemonics.h"

namespace {

char32_t Folded(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// The character after the text's mnemonic marker, or 0.
char32_t Mnemonic(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '&') {
            continue;
        }
        if (p[1] != '&') {
            return static_cast<unsigned char>(p[1]);
        }
        ++p; // "&&" stands for '&'
    }
    return 0;
}

} // namespace

int CommandForMnemonic(std::span<const MenuItem> items, char32_t key) {
    if (key == 0) {
        return 0;
    }
    for (const MenuItem& item : items) {
        if (item.id != 0 && Folded(Mnemonic(item.text)) == Folded(key)) {
            return item.id;
        }
    }
    return 0;
}
