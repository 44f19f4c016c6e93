#include "conversion/NaturalOrder.h"

#include "text/AsciiCase.h"

#include <cstddef>

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// As an unsigned byte, so the bytes of other characters sort after every ASCII one.
unsigned char FoldCase(char ch) {
    return static_cast<unsigned char>(LowerAscii(ch));
}

// The digit run that starts at `at`, without its leading zeros; `at` moves past the run.
std::string_view DigitRun(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return text.substr(start, at - start);
}

// Negative, zero or positive as `a` sorts before, with or after `b`, ignoring case and the
// leading zeros of numbers.
int CompareNaturally(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view numberA = DigitRun(a, i);
            const std::string_view numberB = DigitRun(b, j);
            // Without leading zeros, the longer number is the greater one.
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size() ? -1 : 1;
            }
            if (const int order = numberA.compare(numberB); order != 0) {
                return order;
            }
            continue;
        }
        const unsigned char byteA = FoldCase(a[i]);
        const unsigned char byteB = FoldCase(b[j]);
        if (byteA != byteB) {
            return byteA < byteB ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // The name that ends first is a prefix of the other.
    return (i < a.size()) - (j < b.size());
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    const int order = CompareNaturally(a, b);
    return order != 0 ? order < 0 : a < b;
}
