/*
 * Checks how an address is opened. OpenURL first hands the URL to a desktop launcher; if that
 * refuses, it looks up the ".htm" class and its shell\open\command and runs that program with "%1"
 * replaced by the address. The fixture passes recording launchers, so nothing really starts. Other
 * tests run real processes through StartDetachedProcess and RunOpener, whose result depends on how
 * the opener ends. The last test puts fake xdg-open and browser scripts first on PATH to exercise
 * the default launchers.
 */
#include "ui/OpenURL.h"

#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "ui/DetachedProcess.h"
#include "util/RegistryKey.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The space and ';' show that the address reaches the browser as one argument, unchanged.
const std::string kUrl = "https://example.org/?q=a b;c";

// Writes the key's unnamed default value. A failed ASSERT returns only from this helper, and the
// test goes on.
void SetKeyDefault(const char* path, const char* value) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CLASSES_ROOT, path));
    ASSERT_TRUE(key.WriteString("", value));
}

class OpenURLTest : public testing::Test {
protected:
    // Records what would be run instead of starting a browser.
    UrlLaunchers Launchers(bool desktopOpens) {
        return {[this, desktopOpens](const std::string& url) {
                    desktopUrls.push_back(url);
                    return desktopOpens;
                },
                [this](const std::vector<std::string>& arguments) {
                    programRuns.push_back(arguments);
                    return true;
                }};
    }

    ScopedXdgEnvironment environment;
    std::vector<std::string> desktopUrls;
    std::vector<std::vector<std::string>> programRuns;
};

TEST_F(OpenURLTest, TheDesktopOpenerComesFirst) {
    // A browser is registered too, yet it is never run because the desktop accepted the address.
    SetKeyDefault(".htm", "htmlfile");
    SetKeyDefault("htmlfile\\shell\\open\\command", "browser \"%1\"");
    EXPECT_TRUE(OpenURL(kUrl, Launchers(true)));
    EXPECT_EQ(desktopUrls, std::vector<std::string>{kUrl});
    EXPECT_TRUE(programRuns.empty());
}

TEST_F(OpenURLTest, WhenTheDesktopRefusesTheRegisteredBrowserRunsWithTheAddress) {
    SetKeyDefault(".htm", "htmlfile");
    // The quoted path with a space stays one argument, and "%1" becomes the whole address.
    SetKeyDefault("htmlfile\\shell\\open\\command", "\"/usr/bin/web browser\" --new \"%1\"");
    EXPECT_TRUE(OpenURL(kUrl, Launchers(false)));
    ASSERT_EQ(programRuns.size(), 1U);
    EXPECT_EQ(programRuns[0], (std::vector<std::string>{"/usr/bin/web browser", "--new", kUrl}));
}

TEST_F(OpenURLTest, WithoutARegisteredBrowserOpeningFails) {
    // Each step adds one piece of the lookup, and opening fails until a non-empty command exists.
    EXPECT_FALSE(OpenURL(kUrl, Launchers(false))) << "no .htm class";
    SetKeyDefault(".htm", "htmlfile");
    EXPECT_FALSE(OpenURL(kUrl, Launchers(false))) << "a class without an open command";
    SetKeyDefault("htmlfile\\shell\\open\\command", "");
    EXPECT_FALSE(OpenURL(kUrl, Launchers(false))) << "an empty command";
    EXPECT_TRUE(programRuns.empty());
}

TEST(StartDetachedProcessTest, RunsTheProgramWithItsArgumentsAsGiven) {
    const ScopedXdgEnvironment environment;
    // A name with shell syntax in it must reach the program as it is.
    const std::filesystem::path marker = environment.Root() / "made by touch; $(id) 'x'";
    ASSERT_TRUE(StartDetachedProcess({"touch", marker.string()}));
    // The process is detached, so the test polls for up to 20 s for the marker file to appear.
    EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(marker); }, std::chrono::seconds(20)));
}

TEST(StartDetachedProcessTest, AMissingProgramOrNoneIsAFailure) {
    EXPECT_FALSE(StartDetachedProcess({"/nonexistent/larkspur-browser", "x"}));
    // An empty argument list has no program to run, so it fails too.
    EXPECT_FALSE(StartDetachedProcess({}));
}

struct OpenerCase {
    const char* name;
    std::vector<std::string> command;
    bool opened;
};

// Makes gtest print the case name instead of raw bytes when a parameter appears in failure output.
void PrintTo(const OpenerCase& opener, std::ostream* out) {
    *out << opener.name;
}

class RunOpenerTest : public testing::TestWithParam<OpenerCase> {};

TEST_P(RunOpenerTest, TheOpenersEndDecides) {
    // RunOpener waits 300 ms. The opener that sleeps 1 s is still running when the wait ends, and
    // that case counts as opened.
    EXPECT_EQ(RunOpener(GetParam().command, std::chrono::milliseconds(300)), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunOpenerTest,
    testing::Values(OpenerCase{"Succeeds", {"/bin/sh", "-c", "exit 0"}, true},
                    // xdg-open's "no method available" and "action failed".
                    OpenerCase{"FindsNoBrowser", {"/bin/sh", "-c", "exit 3"}, false},
                    OpenerCase{"Fails", {"/bin/sh", "-c", "exit 4"}, false},
                    OpenerCase{"IsKilled", {"/bin/sh", "-c", "kill -9 $$"}, false},
                    OpenerCase{"IsMissing", {"/nonexistent/xdg-open", "x"}, false},
                    // Some desktops' openers run the browser themselves until it closes.
                    OpenerCase{"KeepsRunningTheBrowser", {"/bin/sh", "-c", "sleep 1"}, true}),
    [](const testing::TestParamInfo<OpenerCase>& param) { return std::string(param.param.name); });

// The real launchers, with an xdg-open that finds no browser: the registered ".htm" command
// takes over, and without one opening fails.
TEST_F(OpenURLTest, AFailingXdgOpenLeadsToTheRegisteredBrowser) {
    // Everything the test creates stays under the scoped environment's root.
    const std::filesystem::path tools = environment.Root() / "bin";
    std::filesystem::create_directories(tools);
    const std::filesystem::path marker = environment.Root() / "browser-got";
    const std::filesystem::path xdgOpen = tools / "xdg-open";
    const std::filesystem::path browser = tools / "browser";
    // The fake xdg-open prints a refusal and exits with 3, the same ending that RunOpener treats
    // as failure above.
    WriteFileContents(xdgOpen,
                      "#!/bin/sh\necho 'xdg-open: no method available for opening' \"$1\" >&2\nexit 3\n");
    // The fake browser writes its first argument to the marker file, so the test can check exactly
    // what it received.
    WriteFileContents(browser, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.string() + "'\n");
    ::chmod(xdgOpen.c_str(), 0755);
    ::chmod(browser.c_str(), 0755);
    // The tools folder goes first on PATH, so these scripts are found before any real xdg-open.
    environment.Set("PATH", tools.string() + ":" + std::getenv("PATH"));

    EXPECT_FALSE(OpenURL(kUrl)) << "no .htm class";
    SetKeyDefault(".htm", "htmlfile");
    SetKeyDefault("htmlfile\\shell\\open\\command", (browser.string() + " \"%1\"").c_str());
    EXPECT_TRUE(OpenURL(kUrl));
    // The browser runs detached, so the test polls until the marker holds the whole address.
    EXPECT_TRUE(Eventually([&] { return ReadFileContents(marker) == kUrl; }, std::chrono::seconds(20)));
}

} // namespace
