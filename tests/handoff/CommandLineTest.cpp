/*
 * Checks ParseCommandLine, which turns a start's arguments and working folder into a StartRequest
 * plus the '|'-joined text handed over, and IsCommandLineKeyword. A parameterized suite pairs each
 * argument list with its expected request and text. Two plain tests cover the refusal of an
 * argument that holds the delimiter and keyword matching that needs the whole text but ignores
 * case.
 */
#include "handoff/CommandLine.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One row of the table: name becomes the test's suffix through the naming lambda, and request and
// text are what ParseCommandLine must return for arguments.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments;
    StartRequest request;
    std::string text;
};

class CommandLineJoin : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineJoin, GivesTheTextThatIsHandedOver) {
    // Every case parses against the same folder, so a relative argument like "a.mp3" is expected
    // as "/home/u/Music/a.mp3". "../b.mp3" keeps its dots, because no normalisation is expected.
    CommandLine commandLine = ParseCommandLine(GetParam().arguments, "/home/u/Music");
    EXPECT_EQ(commandLine.request, GetParam().request);
    EXPECT_EQ(commandLine.text, GetParam().text);
}

// The rows pin these rules. Empty arguments vanish. A keyword alone is kept as the text.
// "-startup" is dropped only when it comes first, before files. Any keyword that comes after a
// file, sits beside files, or has a trailing blank counts as a relative file name. "--help" first
// gives Help with empty text, even with files after it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineJoin,
    testing::Values(
        CommandLineCase{"Nothing", {}, StartRequest::Run, ""},
        CommandLineCase{"OnlyEmpties", {"", ""}, StartRequest::Run, ""},
        CommandLineCase{"AbsolutePath", {"/srv/a b.mp3"}, StartRequest::Run, "/srv/a b.mp3"},
        CommandLineCase{"RelativePaths",
                        {"a.mp3", "", "../b.mp3"},
                        StartRequest::Run,
                        "/home/u/Music/a.mp3|/home/u/Music/../b.mp3"},
        // Quotes that reach a program here are part of the name: no shell left them for it.
        CommandLineCase{"QuotedRelativePath", {"\"a.mp3\""}, StartRequest::Run, "/home/u/Music/\"a.mp3\""},
        CommandLineCase{"OnlyQuotes", {"\"\""}, StartRequest::Run, "/home/u/Music/\"\""},
        CommandLineCase{"KeywordInCapitals", {"-UNREGISTER"}, StartRequest::Run, "-UNREGISTER"},
        CommandLineCase{"Startup", {"-startup"}, StartRequest::Run, "-startup"},
        CommandLineCase{
            "KeywordWithTrailingBlankIsAFile", {"-startup "}, StartRequest::Run, "/home/u/Music/-startup "},
        // A launcher's "-startup %F" with files dropped on it.
        CommandLineCase{"StartupBeforeFilesIsTheFlag",
                        {"-STARTUP", "/a.mp3", "b.mp3"},
                        StartRequest::Run,
                        "/a.mp3|/home/u/Music/b.mp3"},
        CommandLineCase{"StartupAfterAFileIsAFile",
                        {"/a.mp3", "-startup"},
                        StartRequest::Run,
                        "/a.mp3|/home/u/Music/-startup"},
        CommandLineCase{"UnregisterAmongFilesIsAFile",
                        {"-unregister", "/a.mp3"},
                        StartRequest::Run,
                        "/home/u/Music/-unregister|/a.mp3"},
        CommandLineCase{"Help", {"--help", "a.mp3"}, StartRequest::Help, ""},
        CommandLineCase{"Version", {"--version"}, StartRequest::Version, ""},
        CommandLineCase{
            "HelpAfterAFileIsAFile", {"/a.mp3", "--help"}, StartRequest::Run, "/a.mp3|/home/u/Music/--help"}),
    [](const testing::TestParamInfo<CommandLineCase>& param) { return std::string(param.param.name); });

// Only the first offending argument is named, and no text survives, so a refused start hands
// nothing over.
TEST(CommandLine, AnArgumentHoldingTheDelimiterIsRefusedAndNamed) {
    std::vector<const char*> arguments{"/ok.mp3", "/odd|name.mp3", "/later|too.mp3"};
    CommandLine commandLine = ParseCommandLine(arguments, "/");
    EXPECT_EQ(commandLine.request, StartRequest::Refused);
    EXPECT_EQ(commandLine.refusedArgument, "/odd|name.mp3");
    EXPECT_EQ(commandLine.text, "");
}

TEST(CommandLine, KeywordsMatchTheWholeTextInAnyCase) {
    EXPECT_TRUE(IsCommandLineKeyword("-unregister", kUnregisterKeyword));
    EXPECT_TRUE(IsCommandLineKeyword("-UnRegister", kUnregisterKeyword));
    EXPECT_FALSE(IsCommandLineKeyword("-unregister ", kUnregisterKeyword));
    EXPECT_FALSE(IsCommandLineKeyword("-unregiste", kUnregisterKeyword));
    EXPECT_FALSE(IsCommandLineKeyword("", kStartupKeyword));
}

} // namespace
