/*
 * Checks how a registered browser command becomes the words of a program call. SplitCommandWords
 * splits on blanks, and quotes group words and are removed. BrowserArguments keeps the words
 * before the %1 placeholder, drops the rest and appends the address as one last word. Under a
 * double-byte rule, trail bytes equal to '%' or '"' are left alone.
 */
#include "ui/BrowserCommand.h"

#include "tests/support/DoubleByteRule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The address is full of blanks, quotes and shell characters, and it must reach the browser
// unchanged as one word.
const std::string kUrl = "https://example.org/a b?x=1;rm -rf ~&y=$(id)|`id`'\"";

struct BrowserCase {
    const char* name;
    const char* registered;
    Words expected; // without the address, which every non-empty result ends with
};

class BrowserArgumentsTest : public testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserArgumentsTest, CutsAtThePlaceholderAndAppendsTheAddressAsOneWord) {
    const BrowserCase& c = GetParam();
    Words expected = c.expected;
    // An empty expectation means no program at all, so no address is added, as for an empty
    // command or one that is only the placeholder.
    if (!expected.empty()) {
        expected.push_back(kUrl);
    }
    EXPECT_EQ(BrowserArguments(c.registered, kUrl), expected);
}

// A quoted "%1" is searched for before a bare one, so in QuotedSearchedFirst the bare %1x stays as
// a word. In BarePlaceholder, the words after the placeholder are dropped.
INSTANTIATE_TEST_SUITE_P(
    Commands, BrowserArgumentsTest,
    testing::Values(
        BrowserCase{"QuotedPlaceholder", "\"/usr/bin/browser\" \"%1\"", {"/usr/bin/browser"}},
        BrowserCase{"BarePlaceholder", "/usr/bin/browser -new %1 --ignored", {"/usr/bin/browser", "-new"}},
        BrowserCase{"QuotedSearchedFirst", "browser %1x \"%1\"", {"browser", "%1x"}},
        BrowserCase{"NoPlaceholder", "/usr/bin/browser --new-window", {"/usr/bin/browser", "--new-window"}},
        BrowserCase{
            "BlanksInQuotedProgram", "\"/opt/My Browser/run\"\t-x \"%1\"", {"/opt/My Browser/run", "-x"}},
        BrowserCase{"EmptyCommand", "", {}}, BrowserCase{"OnlyThePlaceholder", "  \"%1\"", {}}),
    [](const testing::TestParamInfo<BrowserCase>& testCase) { return std::string(testCase.param.name); });

TEST(SplitCommandWordsTest, QuotesGroupAndAreRemoved) {
    // The quotes join a"b c"d into the one word "ab cd", an empty pair makes an empty word, and an
    // unclosed quote runs to the end of the text.
    EXPECT_EQ(SplitCommandWords("  a\"b c\"d  \"\" e"), (Words{"ab cd", "", "e"}));
    EXPECT_EQ(SplitCommandWords("run \"unterminated quote"), (Words{"run", "unterminated quote"}));
}

// In a double-byte character set a trail byte may equal '%' or '"'; it must not be taken for one.
TEST(BrowserArgumentsDoubleByteTest, TrailBytesAreNeitherPlaceholderNorQuote) {
    const ScopedDoubleByteRule doubleByte;
    // \x81% is one character, so the first %1 is not the placeholder, and the cut comes at the
    // second %1.
    EXPECT_EQ(BrowserArguments("/opt/\x81%1 -a %1", "u"), (Words{"/opt/\x81%1", "-a", "u"}));
    // The quote is a trail byte here, so it neither opens a quoted group nor is removed.
    EXPECT_EQ(BrowserArguments("/opt/\x81\" -b", "u"), (Words{"/opt/\x81\"", "-b", "u"}));
}

} // namespace
