/*
 * Checks that mbtext searches step over whole characters: in UTF-8 and the C locale every byte
 * stands alone, while under a double-byte rule a trail byte equal to '\\' or '|' never matches;
 * the same expectations run under the test rule and under a real GBK locale.
 */
#include "text/MultiByteText.h"

#include "tests/support/DoubleByteRule.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// "\x81\x5C" and "\x81\x7C" are GBK characters whose second byte is '\' and '|'.
constexpr char kPathWithTrailBackslash[] = "a\x81\\b\\c";

void ExpectDoubleByteSearches() {
    // "\x81\\" is one character here, so the first backslash on its own is the one at 4, not 2.
    EXPECT_EQ(mbtext::FindFirst(kPathWithTrailBackslash, '\\'), 4U);
    EXPECT_EQ(mbtext::FindLast("a\\b\x81\\", '\\'), 1U);
    // The '|' at 2 trails the lead byte at 1, so the match is the '|' at 4.
    EXPECT_EQ(mbtext::FindFirstOf("x\x81|y|", "|\\"), 4U);

    char copy[8] = {};
    // The lead byte at the end of the range is left out rather than split from its trail byte.
    EXPECT_EQ(mbtext::CopyWholeCharacters(copy, "ab\x81\\", 3), 2U);
    EXPECT_EQ(std::string(copy), "ab");
    EXPECT_EQ(mbtext::CopyWholeCharacters(copy, "ab\x81\\", 4), 4U);

    char reversed[] = "a\x81\\b";
    // Each double-byte character keeps its byte order when the string is reversed.
    EXPECT_STREQ(mbtext::ReverseInPlace(reversed), "b\x81\\a");
}

TEST(MultiByteText, ByteSearchesInUtf8AndTheCLocale) {
    // Without a double-byte rule, the trail backslash at 2 matches.
    EXPECT_EQ(mbtext::FindFirst(kPathWithTrailBackslash, '\\'), 2U);
    EXPECT_EQ(mbtext::FindFirstOf("x|y\\", "\\|"), 1U);
    EXPECT_EQ(mbtext::FindFirstOf("xyz", "\\|"), std::string_view::npos);
    char copy[8] = {};
    // Copying stops at the embedded null, so 2 bytes out of 5 are copied.
    EXPECT_EQ(mbtext::CopyWholeCharacters(copy, "ab\0cd", 5), 2U);
}

TEST(MultiByteText, DoubleByteRuleForTesting) {
    const ScopedDoubleByteRule doubleByte;
    ExpectDoubleByteSearches();
}

TEST(MultiByteText, RealDoubleByteLocale) {
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // Both spellings are tried because systems name this locale with different case.
    if (std::setlocale(LC_CTYPE, "zh_CN.GBK") == nullptr &&
        std::setlocale(LC_CTYPE, "zh_CN.gbk") == nullptr) {
        GTEST_SKIP() << "no GBK locale here (scripts/install-deps.sh makes one)";
    }
    ExpectDoubleByteSearches();
    std::setlocale(LC_CTYPE, previous.c_str());
}

} // namespace
