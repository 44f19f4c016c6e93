/*
 * Checks the in-place text helpers: appending a character unless the last byte already is it,
 * trimming the whole trailing run of one character, and removing outer quotes. The double-byte
 * test makes sure a quote that is the second byte of a two-byte character is never taken for a
 * real quote.
 */
#include "text/TextOperations.h"

#include "tests/support/DoubleByteRule.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

// A double-byte rule like GBK's: a byte from 0x81 up starts a two-byte character, whose second
// byte may be any value, here even '"' or '/'.
struct TextCase {
    // The text handed to the helper, the character it works on, and the text expected back.
    const char* input;
    char ch;
    const char* expected;
};

TEST(TextOperations, AppendCharIfMissingLooksAtTheLastByteOnly) {
    const std::array cases{
        TextCase{"", '/', "/"},
        TextCase{"/srv/wav", '/', "/srv/wav/"},
        TextCase{"/srv/wav/", '/', "/srv/wav/"},
        TextCase{"/srv/wav//", '/', "/srv/wav//"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        // The std::string overload changes the string and also returns its characters, so the
        // return value and the string afterwards must both match.
        EXPECT_STREQ(AppendCharIfMissing(text, c.ch), c.expected);
        EXPECT_EQ(text, c.expected);

        // The char* overload appends in place. The buffer is zeroed, and at most 30 bytes are
        // copied into it, which leaves room for the added character and the terminator.
        std::array<char, 32> buffer{};
        std::string(c.input).copy(buffer.data(), buffer.size() - 2);
        // The pointer returned is the buffer itself, not a copy.
        EXPECT_EQ(AppendCharIfMissing(buffer.data(), c.ch), buffer.data());
        EXPECT_STREQ(buffer.data(), c.expected);
    }
}

TEST(TextOperations, TrimTrailingCharRemovesTheWholeRunAtTheEnd) {
    const std::array cases{
        TextCase{"", '/', ""},
        TextCase{"///", '/', ""},
        TextCase{"/srv/wav///", '/', "/srv/wav"},
        TextCase{"/srv/wav", '/', "/srv/wav"},
        TextCase{"a\"b\"\"", '"', "a\"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string buffer = c.input;
        // Trimming writes into the buffer. For example, "/srv/wav///" loses all three slashes, and
        // "///" becomes empty.
        EXPECT_STREQ(TrimTrailingChar(buffer.data(), c.ch), c.expected);
    }
}

TEST(TextOperations, StripQuotesRemovesOuterQuotesAndKeepsInnerOnes) {
    // Every leading quote goes, as in the three-quote case, and so does the closing one. Quotes
    // inside the text stay. A lone quote and an empty text both give an empty result.
    const std::array<std::array<const char*, 2>, 7> cases{{
        {"\"/music/song.mp3\"", "/music/song.mp3"},
        {"/music/song.mp3", "/music/song.mp3"},
        {"\"\"\"/music/song.mp3\"", "/music/song.mp3"},
        {"\"/music/say \"hi\".mp3\"", "/music/say \"hi\".mp3"},
        {"\"", ""},
        {"\"\"", ""},
        {"", ""},
    }};
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        std::string buffer = input;
        EXPECT_STREQ(StripQuotes(buffer.data()), expected);
    }
}

TEST(TextOperations, DoubleByteCharactersEndingInAQuoteStayWhole) {
    // The double-byte rule holds only for the lifetime of this object.
    const ScopedDoubleByteRule doubleByte;
    // "\x81\"" is one character whose second byte equals '"'.
    std::string trimmed = "ab\x81\"";
    // The final quote is the trail byte of \x81", so nothing is trimmed.
    EXPECT_STREQ(TrimTrailingChar(trimmed.data(), '"'), "ab\x81\"");

    // After the opening quote come the two characters \x81" and \x82", whose quote bytes must
    // stay; only the last quote is removed.
    std::string quoted = "\"\x81\"\x82\"\"";
    EXPECT_STREQ(StripQuotes(quoted.data()), "\x81\"\x82\"");
}

} // namespace
