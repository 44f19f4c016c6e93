/*
 * Finds the menu command whose marked mnemonic matches a typed character, folding only ASCII
 * capitals to lower case on both sides.
 */
#include "ui/wayland/MenuMnemonics.h"

namespace {

char32_t Folded(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// The character the text marks as its mnemonic, or 0.
char32_t Mnemonic(const char* text) {
    char32_t found = 0;
    ForEachShownChar(text, [&found](char c, bool mnemonic) {
        if (mnemonic && found == 0) {
            found = static_cast<unsigned char>(c);
        }
    });
    return found;
}

} // namespace

int CommandForMnemonic(std::span<const MenuItem> items, char32_t key) {
    // A key with no character arrives as 0, which would otherwise match the first item that marks
    // no mnemonic.
    if (key == 0) {
        return 0;
    }
    for (const MenuItem& item : items) {
        if (!IsSeparator(item) && Folded(Mnemonic(item.text)) == Folded(key)) {
            return item.id;
        }
    }
    return 0;
}
