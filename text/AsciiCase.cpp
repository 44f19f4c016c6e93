/*
 * Folds ASCII capitals to lower case byte by byte, leaving every other byte untouched.
 */
#include "text/AsciiCase.h"

#include <algorithm>

char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char ch) { return LowerAscii(ch); });
    return text;
}
