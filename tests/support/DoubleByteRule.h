// A double-byte character set for the text tests, so that they need no such locale on the
// machine: as in GBK, a byte from 0x81 to 0xFE starts a two-byte character. The rule holds for
// the life of the object.
#pragma once

#include "text/MultiByteText.h"

#include <cstddef>

class ScopedDoubleByteRule {
public:
    ScopedDoubleByteRule() { mbtext::SetCharLengthRuleForTesting(CharLength); }
    ~ScopedDoubleByteRule() { mbtext::SetCharLengthRuleForTesting(nullptr); }
    ScopedDoubleByteRule(const ScopedDoubleByteRule&) = delete;
    ScopedDoubleByteRule& operator=(const ScopedDoubleByteRule&) = delete;

private:
    static std::size_t CharLength(const char* text, std::size_t /*available*/) {
        const auto lead = static_cast<unsigned char>(*text);
        return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    }
};
