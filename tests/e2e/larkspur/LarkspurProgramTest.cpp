// Runs the real program: first copies, second starts, "-unregister", many starts at once, and the
// stand-in that keeps the program reachable until a notification area appears.
#include "decoder/WavHeader.h"
#include "platform/FileLock.h"
#include "tests/e2e/larkspur/LarkspurProgramFixture.h"
#include "tests/support/HeldInput.h"
#include "tests/support/LongMp3.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

TEST_F(LarkspurProgram, AFirstStartWithAFileConvertsItAndOffersTheVerb) {
    // As earlier versions left it: the program declared an application for MP3 files.
    fs::create_directories(EarlierVerbEntry().parent_path());
    WriteFileContents(EarlierVerbEntry(), "[Desktop Entry]\nType=Application\nName=Make WAV File...\n"
                                          "Exec=larkspur %f\nMimeType=audio/mpeg;\nNoDisplay=true\n");
    StartFirstCopy({Mp3("first")});
    EXPECT_TRUE(Eventually([&] { return Converted("first"); }));

    CRegistryKey key;
    char command[1025] = {};
    ASSERT_TRUE(key.Open(HKEY_CLASSES_ROOT, ".mp3\\Shell\\Larkspur\\Command"));
    ASSERT_TRUE(key.ReadString("", command, 1024));
    EXPECT_EQ(std::string(command), "\"" + fs::canonical(LARKSPUR_BINARY).string() + "\" \"%1\"");
    EXPECT_FALSE(fs::exists(EarlierVerbEntry()));
    for (const fs::path& entry : FileManagerEntries()) {
        EXPECT_TRUE(fs::exists(entry)) << entry;
    }
}

TEST_F(LarkspurProgram, LaterStartsHandTheirFilesOverWithoutADisplay) {
    StartFirstCopy();
    // A quote in an argument is part of the file's name: no shell put it there.
    SecondStart({Mp3("\"quoted\"")});
    EXPECT_TRUE(Eventually([&] { return Converted("\"quoted\""); }));

    // A relative path names the file in the folder of the start, not of the running copy.
    Mp3("relative");
    Mp3("\"lead");
    SecondStart({"relative.mp3", "\"lead.mp3"}, Music().string());
    EXPECT_TRUE(Eventually([&] { return Converted("relative") && Converted("\"lead"); }));

    // An empty command line leaves the mailbox alone and changes nothing.
    SecondStart({""});
    SecondStart({});
    EXPECT_FALSE(fs::exists(m_environment.RuntimeDir() / "larkspur" / "clipboard-C000.block"));
    EXPECT_EQ(OutputFiles(), (std::set<std::string>{"\"quoted\".wav", "relative.wav", "\"lead.wav"}));
}

// A runtime folder deeper than a socket address can spell: later starts still find the first copy
// (without a display they could not start another one).
TEST_F(LarkspurProgram, ALaterStartFindsTheRunningCopyThroughALongRuntimeFolder) {
    const fs::path deep = m_environment.Root() / std::string(80, 'r') / std::string(80, 'u');
    fs::create_directories(deep);
    fs::permissions(deep, fs::perms(0700));
    m_environment.Set("XDG_RUNTIME_DIR", deep);
    SetUpOutputFolder();
    m_firstCopy = Start({}, true);
    ASSERT_TRUE(Eventually([&] { return fs::exists(deep / "larkspur" / "Larkspur%21.window"); }));
    SecondStart({Mp3("deep")});
    EXPECT_TRUE(Eventually([&] { return Converted("deep"); }));
}

// The running copy drops a connection that stays silent; a later start that first waits for the
// clipboard connects again to post.
TEST_F(LarkspurProgram, ALaterStartThatWaitsForTheClipboardStillGetsItsFilesThrough) {
    StartFirstCopy();
    auto otherProgram = std::make_unique<FileLock>(
        (m_environment.RuntimeDir() / "larkspur" / "clipboard.lock").string(), FileLock::Wait::DontBlock);
    ASSERT_TRUE(otherProgram->IsLocked());
    auto second = Start({Mp3("waited")}, false);
    // Held longer than the running copy keeps a silent connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    otherProgram.reset();
    EXPECT_EQ(second->WaitForExit(), 0);
    EXPECT_TRUE(Eventually([&] { return Converted("waited"); }));
}

TEST_F(LarkspurProgram, AHandedOverFolderBecomesItsMp3FilesWithTheStructureKept) {
    for (const char* name : {"Album/CD1/01 Intro", "Album/CD2/track 2", "Album/.hidden/x"}) {
        fs::create_directories((Music() / name).parent_path());
        Mp3(name);
    }
    StartFirstCopy({(Music() / "Album").string()});
    // A relative folder, from the start's own working folder.
    fs::create_directories(Music() / "More");
    Mp3("More/b");
    SecondStart({"More"}, Music().string());

    EXPECT_TRUE(Eventually([&] {
        return Converted("Album/CD1/01 Intro") && Converted("Album/CD2/track 2") && Converted("More/b");
    }));
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(Output())) {
        written.insert(fs::relative(entry.path(), Output()).string());
    }
    EXPECT_EQ(written, (std::set<std::string>{"Album", "Album/CD1", "Album/CD1/01 Intro.wav", "Album/CD2",
                                              "Album/CD2/track 2.wav", "More", "More/b.wav"}));
}

// A runtime folder others can read is not used: with no mailbox the first copy takes its own
// command line directly, and a folder there still stands for its MP3 files.
TEST_F(LarkspurProgram, WithoutAPrivateRuntimeFolderTheFirstCopyStillOpensAGivenFolder) {
    fs::create_directories(SocketPath().parent_path());
    fs::permissions(SocketPath().parent_path(), fs::perms(0755));
    fs::create_directories(Music() / "Album");
    Mp3("Album/a");
    SetUpOutputFolder();
    m_firstCopy = Start({(Music() / "Album").string()}, true);
    EXPECT_TRUE(Eventually([&] { return Converted("Album/a"); }));
    EXPECT_FALSE(fs::exists(SocketPath()));
    // Nothing can reach it through a window: it is ended as a log-out would.
    m_firstCopy->SendSignal(SIGTERM);
    EXPECT_EQ(m_firstCopy->WaitForExit(), 0);
}

TEST_F(LarkspurProgram, ThreeQuickSendersGiveThreeJobsInTheirOrder) {
    UseSettings(false); // one job after the other, so the order shows in the files' completion
    StartFirstCopy();
    for (const char* name : {"one", "two", "three"}) {
        SecondStart({Mp3(name)});
    }
    std::vector<std::string> completed;
    EXPECT_TRUE(Eventually([&] {
        for (const char* name : {"one", "two", "three"}) {
            if (Converted(name) && std::find(completed.begin(), completed.end(), name) == completed.end()) {
                completed.push_back(name);
            }
        }
        return completed.size() == 3;
    }));
    EXPECT_EQ(completed, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(OutputFiles().size(), 3u);
}

TEST_F(LarkspurProgram, UnregisterEndsTheRunningCopyAndRemovesItsEntries) {
    StartFirstCopy();
    // The start-up entries as saving the settings leaves them.
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kRunKey));
        key.WriteString("Larkspur", (std::string(LARKSPUR_BINARY) + " -startup").c_str());
    }
    fs::create_directories(AutostartEntry().parent_path());
    WriteFileContents(AutostartEntry(),
                      "[Desktop Entry]\nType=Application\nName=Larkspur\nExec=larkspur -startup\n");
    ASSERT_TRUE(HasVerbKey() && HasRunValue() && fs::exists(DolphinServiceMenu()));

    auto unregister = Start({"-UNREGISTER"}, false);
    EXPECT_EQ(unregister->WaitForExit(), 0);
    EXPECT_EQ(m_firstCopy->WaitForExit(), 0) << "the running copy did not quit";
    EXPECT_FALSE(HasVerbKey());
    EXPECT_FALSE(HasRunValue());
    for (const fs::path& entry : FileManagerEntries()) {
        EXPECT_FALSE(fs::exists(entry)) << entry;
    }
    EXPECT_FALSE(fs::exists(AutostartEntry()));

    // With no copy running it removes the same and starts nothing.
    fs::create_directories(EarlierVerbEntry().parent_path());
    WriteFileContents(EarlierVerbEntry(), "[Desktop Entry]\n");
    auto again = Start({"-unregister"}, false);
    EXPECT_EQ(again->WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(EarlierVerbEntry()));
    EXPECT_FALSE(fs::exists(SocketPath()));
}

TEST_F(LarkspurProgram, TwentyStartsAtOnceGiveOneRunningCopyAndOneJobPerFile) {
    SetUpOutputFolder();
    std::vector<std::unique_ptr<ChildProcess>> starts;
    for (int index = 0; index < 20; ++index) {
        starts.push_back(Start({Mp3("file" + std::to_string(index))}, true));
    }
    std::set<std::string> expected;
    for (int index = 0; index < 20; ++index) {
        expected.insert("file" + std::to_string(index) + ".wav");
    }
    EXPECT_TRUE(Eventually([&] {
        int running = 0;
        for (auto& start : starts) {
            running += start->Running();
        }
        return running == 1;
    }));
    EXPECT_TRUE(Eventually([&] { return OutputFiles().size() >= 20; }));
    for (int index = 0; index < 20; ++index) {
        EXPECT_TRUE(Eventually([&] { return Converted("file" + std::to_string(index)); })) << index;
    }
    EXPECT_EQ(OutputFiles(), expected);

    for (auto& start : starts) {
        if (start->Running()) {
            m_firstCopy = std::move(start);
        } else {
            EXPECT_EQ(start->WaitForExit(0ms), 0);
        }
    }
    ASSERT_NE(m_firstCopy, nullptr);
}

TEST_F(LarkspurProgram, HelpVersionAndUnsendableNamesLeaveTheRunningCopyAlone) {
    StartFirstCopy();
    std::string output = (m_environment.Root() / "output.txt").string();
    auto refused = Start({Mp3("fine"), "/music/odd|name.mp3"}, false, {}, output);
    EXPECT_EQ(refused->WaitForExit(), 2);
    std::string text = ReadFileContents(output);
    EXPECT_NE(text.find("/music/odd|name.mp3"), std::string::npos) << text;

    for (const char* request : {"--help", "--version"}) {
        auto start = Start({request}, false, {}, output);
        EXPECT_EQ(start->WaitForExit(), 0);
    }
    EXPECT_TRUE(m_firstCopy->Running());
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_FALSE(fs::exists(m_environment.RuntimeDir() / "larkspur" / "clipboard-C000.block"));
}

TEST_F(LarkspurProgram, WithNoCopyRunningAndNoDisplayAStartSaysSoAndFails) {
    SetUpOutputFolder();
    std::string output = (m_environment.Root() / "output.txt").string();
    auto start = Start({Mp3("nowhere")}, false, {}, output);
    EXPECT_EQ(start->WaitForExit(), 1);
    std::string text = ReadFileContents(output);
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(SocketPath()));
}

// SIGTERM (log-out, shutdown) ends the program as Exit does: the running conversion stops after
// its step and its file is put in place whole. SIGKILL leaves the staging file, whose header
// covers everything written a second before.
class LarkspurSignalled : public LarkspurProgram, public testing::WithParamInterface<int> {};

TEST_P(LarkspurSignalled, LeavesAValidHeader) {
    const int signal = GetParam();
    const std::string longMp3 = (m_environment.Root() / "long.mp3").string();
    if (!MakeLongMp3(longMp3, 20)) {
        GTEST_SKIP() << "sox and lame are needed to make a long input";
    }
    const std::string mp3 = ReadFileContents(longMp3);
    HeldInput held((Music() / "held.mp3").string());
    const std::string wav = (Output() / "held.wav").string();
    const std::string staging = (Output() / ".held.wav.larkspur-part").string();
    StartFirstCopy({held.Path()});
    ASSERT_TRUE(held.Feed(mp3.substr(0, mp3.size() / 3))) << "the program stopped reading";
    ASSERT_TRUE(WaitUntilSteady(staging, kWavHeaderBytes + 1, 300ms)) << "no samples written";

    if (signal == SIGKILL) {
        std::this_thread::sleep_for(1s);
        const auto written = fs::file_size(staging);
        m_firstCopy->SendSignal(SIGKILL);
        EXPECT_EQ(m_firstCopy->Wait(30s).signal, SIGKILL);
        const auto layout = ReadWavLayout(staging);
        ASSERT_TRUE(layout.has_value()) << "the header does not cover the file";
        EXPECT_EQ(layout->dataBytes + kWavHeaderBytes, written);
        EXPECT_FALSE(fs::exists(wav));
        return;
    }
    m_firstCopy->SendSignal(signal);
    held.FeedInBackground(mp3.substr(mp3.size() / 3));
    EXPECT_EQ(m_firstCopy->WaitForExit(), 0) << "not ended as after Exit";
    EXPECT_FALSE(fs::exists(staging));
    const auto layout = ReadWavLayout(wav);
    ASSERT_TRUE(layout.has_value()) << "no valid WAV file in place";
    EXPECT_GT(layout->SampleFrames(), 0u);
    EXPECT_LT(layout->SampleFrames(), 44100u * 19) << "stopped before the end";
}

INSTANTIATE_TEST_SUITE_P(Signals, LarkspurSignalled, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& param) {
                             return param.param == SIGTERM ? "Term" : "Kill";
                         });

// Under a real X server: no notification area at first, so the stand-in shows; once one
// appears, the stand-in goes. "-startup" from a later start shows and hides the window.
TEST_F(LarkspurProgram, WithoutATrayTheStandInKeepsTheProgramReachableUntilOneAppears) {
    for (const char* tool : {"Xvfb", "trayer", "xdotool"}) {
        if (!Found(tool)) {
            GTEST_SKIP() << tool
                         << " is not installed: the no-tray-then-tray case needs Xvfb, trayer and xdotool";
        }
    }
    int display = 150 + static_cast<int>(getpid() % 100);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
           fs::exists("/tmp/.X" + std::to_string(display) + "-lock")) {
        ++display;
    }
    std::string displayName = ":" + std::to_string(display);
    ChildProcess server({"/usr/bin/Xvfb", displayName, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                        Silenced());
    ChildProcess::EnvironmentChanges onDisplay{{"DISPLAY", displayName},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"WAYLAND_DISPLAY", std::nullopt},
                                               {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                               {"LSAN_OPTIONS", "suppressions=" LARKSPUR_LSAN_SUPPRESSIONS}};
    auto succeeds = [&](const std::vector<std::string>& command) {
        ChildProcess process(command, Silenced(onDisplay));
        return process.WaitForExit() == 0;
    };
    auto visibleWindow = [&] {
        return succeeds({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Larkspur!$"});
    };
    ASSERT_TRUE(Eventually([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); }, 10s));

    SetUpOutputFolder();
    m_firstCopy = std::make_unique<ChildProcess>(
        std::vector<std::string>{LARKSPUR_BINARY},
        ChildProcess::Options{
            onDisplay, {}, ChildProcess::Output::ToFile, (m_environment.Root() / "larkspur.log").string()});
    ASSERT_TRUE(Eventually([&] { return fs::exists(SocketPath()); }));
    EXPECT_TRUE(Eventually(visibleWindow, 20s)) << "no stand-in without a notification area";

    ChildProcess tray({"/usr/bin/trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request"},
                      Silenced(onDisplay));
    EXPECT_TRUE(Eventually([&] { return !visibleWindow(); }, 20s))
        << "the stand-in stayed after the tray came";

    auto toggle = [&] {
        ChildProcess start({LARKSPUR_BINARY, "-startup"},
                           {onDisplay, {}, ChildProcess::Output::Inherited, {}});
        return start.WaitForExit() == 0;
    };
    ASSERT_TRUE(toggle());
    EXPECT_TRUE(Eventually(visibleWindow, 10s)) << "-startup did not show the hidden window";
    ASSERT_TRUE(toggle());
    EXPECT_TRUE(Eventually([&] { return !visibleWindow(); }, 10s))
        << "-startup did not hide the shown window";
    // Ended while its X server still runs.
    PostMessageA(FindWindowA(nullptr, "Larkspur!"), WM_CLOSE, 0, 0);
    EXPECT_EQ(m_firstCopy->WaitForExit(), 0);
}

} // namespace
