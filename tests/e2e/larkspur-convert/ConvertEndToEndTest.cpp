/*
 * Runs the converter binary as a child process and checks its exit status, standard output,
 * standard error and the files it leaves in temporary folders. ConvertEndToEnd holds a
 * ScopedXdgEnvironment and a TempFolder for each test. ConvertWithHeldInput adds a pipe input that
 * the test feeds piece by piece, so job order and signal timing can be steered. Table-driven cases
 * (BadInputCase, FolderCase, SignalCase) give the setup, the expected status and messages, and the
 * paths a run may add; these paths are compared against a listing taken just before the run.
 * Expected error lines are built from the same string resources and error strings the converter
 * prints, and ConsoleReporter's line formats are also checked directly.
 */
#include "cli/ConsoleReporter.h"
#include "cli/ConvertOptions.h"
#include "decoder/StagedOutputFile.h"
#include "decoder/WavHeader.h"
#include "decoder/decoder.h"
#include "res/StringTable.h"
#include "res/resource.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/HeldInput.h"
#include "tests/support/LongMp3.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The build supplies the converter's path and the fixtures folder as macros. Every test converts
// the same fixture MP3.
const std::string kConverter = LARKSPUR_CONVERT_BINARY;
const std::string kFixture = std::string(LARKSPUR_FIXTURES_DIR) + "/cbr-stereo.mp3";

// Every path below `folder`, relative to it.
std::set<std::string> Listing(const fs::path& folder) {
    // A sorted set lets two listings be compared with ==, and folders are listed too.
    // std::filesystem does not follow directory symlinks by default, so a link to "." or ".." is
    // listed once and not walked into.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

// Puts the converter's error string for `code` in place of the first "%s" in the resource text,
// then adds the program prefix and the source path. For example, this gives "larkspur-convert:
// /tmp/x.mp3: <text>\n".
std::string FailureLine(const std::string& source, unsigned int stringId, int code) {
    std::string text = LoadStringResource(stringId);
    text.replace(text.find("%s"), 2, xaudio_error_string(code));
    return "larkspur-convert: " + source + ": " + text + "\n";
}

// Each test gets its own environment and temporary folder, which both live as long as the test.
class ConvertEndToEnd : public ::testing::Test {
protected:
    ScopedXdgEnvironment m_environment;
    TempFolder m_temp;
};

struct BadInputCase {
    // Cases that rely on file permissions are skipped when the test runs as root.
    const char* name;
    bool needsUnprivileged;
    // Makes the input inside the case's folder; gives the converter's arguments.
    std::function<std::vector<std::string>(const fs::path& folder)> setUp;
    // This is the process exit status the case expects.
    int exitStatus;
    std::function<std::string(const fs::path& folder)> expectedError; // "" for none
    // These are paths relative to the case folder, added beyond what setUp made. Each must read as
    // a WAV file with at least one frame.
    std::set<std::string> newFiles;
};

TEST_F(ConvertEndToEnd, BadInputGivesItsMessageAndTouchesNothingElse) {
    // Builds a setUp that creates the named file through `make` and passes its full path as the
    // only argument.
    const auto input = [](const char* name, std::function<void(const std::string&)> make) {
        return [name, make](const fs::path& folder) {
            make((folder / name).string());
            return std::vector<std::string>{(folder / name).string()};
        };
    };
    // Builds the expected input-open failure line for the named file, using the given error code.
    const auto inputError = [](const char* name, int code) {
        return [name, code](const fs::path& folder) {
            return FailureLine((folder / name).string(), IDS_ERR_INPUT_OPEN, code);
        };
    };
    const std::string mp3 = ReadFileContents(kFixture);
    // Quotes, blanks and non-ASCII letters check that the output name keeps the stem as it is and
    // only swaps the extension.
    const std::string oddName = "my \"quoted\" Ünï côdé.mp3";
    const std::vector<BadInputCase> cases{
        {"empty file",
         false,
         input("empty.mp3", [](const std::string& p) { WriteFileContents(p, ""); }),
         1,
         inputError("empty.mp3", XA_ERROR_INPUT_NOT_MPEG),
         {}},
        {"random bytes",
         false,
         input("noise.mp3", [](const std::string& p) { WriteFileContents(p, RandomBytes(64 * 1024, 2112)); }),
         1,
         inputError("noise.mp3", XA_ERROR_INPUT_NOT_MPEG),
         {}},
        {"text file",
         false,
         input("notes.mp3",
               [](const std::string& p) { WriteFileContents(p, std::string(3000, 'x') + "\nno audio\n"); }),
         1,
         inputError("notes.mp3", XA_ERROR_INPUT_NOT_MPEG),
         {}},
        {"cut in the middle of a frame",
         false,
         input("cut.mp3",
               [&](const std::string& p) { WriteFileContents(p, mp3.substr(0, mp3.size() / 2 + 101)); }),
         0,
         nullptr,
         {"cut.wav"}},
        {"ID3 tag without audio",
         false,
         input("tag.mp3",
               [](const std::string& p) {
                   // ID3v2.4 header announcing 200 bytes (syncsafe 0x01 0x48), then padding.
                   WriteFileContents(p, std::string("ID3\x04\x00\x00\x00\x00\x01\x48", 10) +
                                            std::string(200, '\0'));
               }),
         1,
         inputError("tag.mp3", XA_ERROR_INPUT_NOT_MPEG),
         {}},
        {"folder without MP3 files",
         false,
         input("folder.mp3", [](const std::string& p) { fs::create_directory(p); }),
         1,
         [](const fs::path& folder) {
             // A folder named like an MP3 is searched as a folder, not opened as a file.
             return "larkspur-convert: " + (folder / "folder.mp3").string() +
                    ": No MP3 file in this folder\n";
         },
         {}},
        {"missing file",
         false,
         [](const fs::path& folder) { return std::vector<std::string>{(folder / "missing.mp3").string()}; },
         1,
         inputError("missing.mp3", XA_ERROR_INPUT_NOT_FOUND),
         {}},
        {"unreadable file",
         true,
         input("locked.mp3",
               [&](const std::string& p) {
                   WriteFileContents(p, mp3);
                   // With no permission bits a non-root user cannot open the file, which is why
                   // this case needs an unprivileged user.
                   fs::permissions(p, fs::perms::none);
               }),
         1,
         inputError("locked.mp3", XA_ERROR_INPUT_ACCESS_DENIED),
         {}},
        {"destination folder that cannot be written",
         true,
         [](const fs::path& folder) {
             fs::create_directory(folder / "readonly");
             // Read and execute without write: the folder can be listed and entered, but no file
             // can be created in it.
             fs::permissions(folder / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
             return std::vector<std::string>{"-o", (folder / "readonly").string(), kFixture};
         },
         1,
         [](const fs::path&) {
             // The failure line names the source being converted, not the output folder.
             return FailureLine(kFixture, IDS_ERR_OUTPUT_OPEN, XA_ERROR_OUTPUT_ACCESS_DENIED);
         },
         {}},
        {"destination folder that cannot be made",
         false,
         [](const fs::path& folder) {
             // A plain file stands where a parent of the output folder must be, so plain/wav
             // cannot be created.
             WriteFileContents((folder / "plain").string(), "in the way");
             return std::vector<std::string>{"-o", (folder / "plain/wav").string(), kFixture};
         },
         1,
         [](const fs::path&) {
             return FailureLine(kFixture, IDS_ERR_OUTPUT_OPEN, XA_ERROR_OUTPUT_CREATE_FAILED);
         },
         {}},
        {"blanks, quotes and non-ASCII characters",
         false,
         input(oddName.c_str(), [&](const std::string& p) { WriteFileContents(p, mp3); }),
         0,
         nullptr,
         {"my \"quoted\" Ünï côdé.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits, so the permission cases could not fail as expected.
        if (c.needsUnprivileged && geteuid() == 0) {
            std::cout << "skipped as root, who may read and write anything: " << c.name << "\n";
            continue;
        }
        // Each case runs in its own subfolder named after it, so listings and leftovers of cases
        // never mix.
        const fs::path folder = m_temp.Path() / c.name;
        fs::create_directory(folder);
        std::vector<std::string> command{kConverter};
        const auto arguments = c.setUp(folder);
        command.insert(command.end(), arguments.begin(), arguments.end());
        // The listing is taken after setUp, so only paths the converter makes count as new.
        const auto before = Listing(folder);

        const ChildResult result = RunChild(command);

        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // When a case has no expected error, standard error must be empty.
        EXPECT_EQ(result.err, c.expectedError ? c.expectedError(folder) : "");
        auto expected = before;
        expected.insert(c.newFiles.begin(), c.newFiles.end());
        // An exact match: any extra file, such as a leftover staging file, fails the case.
        EXPECT_EQ(Listing(folder), expected);
        for (const auto& name : c.newFiles) {
            // ReadWavLayout yields no value when the file is not a valid WAV layout.
            const auto layout = ReadWavLayout((folder / name).string());
            ASSERT_TRUE(layout.has_value()) << name;
            EXPECT_GT(layout->SampleFrames(), 0u);
        }
    }
}

TEST_F(ConvertEndToEnd, UsageErrorsHelpAndVersion) {
    struct UsageCase {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* inOutput; // expected in stdout (status 0) or stderr (status 2)
    };
    const std::vector<UsageCase> cases{
        {{}, 2, "no MP3 file given"},
        {{"-j", "0", kFixture}, 2, "'-j' needs a whole number"},
        {{"-jx", kFixture}, 2, "'-j' needs a whole number"},
        {{kFixture, "-o"}, 2, "option '-o' needs a value"},
        {{"-x", kFixture}, 2, "unknown option '-x'"},
        {{"--bogus", kFixture}, 2, "unknown option '--bogus'"},
        {{"--help"}, 0, "Usage: larkspur-convert [-o DIR] [-j N] [-n] [-q] FILE|FOLDER..."},
        {{"--no-clobberx", kFixture}, 2, "unknown option '--no-clobberx'"},
        {{"--version"}, 0, "larkspur-convert 3.02\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command{kConverter};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ChildResult result = RunChild(command);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // Help and version go to standard output; usage errors, with status 2, go to standard
        // error.
        const std::string& shown = c.exitStatus == 0 ? result.out : result.err;
        EXPECT_NE(shown.find(c.inOutput), std::string::npos) << shown;
        // Every usage error also points to --help and writes nothing to standard output.
        if (c.exitStatus == 2) {
            EXPECT_NE(result.err.find("Try 'larkspur-convert --help'"), std::string::npos);
            EXPECT_TRUE(result.out.empty());
        }
    }
}

// 1100 zero bytes in the middle: more than libmpg123 searches by default before giving up.
TEST_F(ConvertEndToEnd, DamagedDataIsSkippedAndSaidAndTheFileCountsAsConverted) {
    std::string bytes = ReadFileContents(kFixture);
    // Overwriting 1100 bytes in the middle keeps the file length and leaves valid frames on both
    // sides.
    bytes.replace(bytes.size() / 2, 1100, std::string(1100, '\0'));
    const std::string damaged = (m_temp.Path() / "damaged.mp3").string();
    WriteFileContents(damaged, bytes);

    const ChildResult result = RunChild({kConverter, damaged});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("1 of 1 file converted."), std::string::npos) << result.out;
    const std::string prefix = "larkspur-convert: " + damaged + ": damaged data skipped (";
    ASSERT_TRUE(result.err.starts_with(prefix) && result.err.ends_with(" bytes)\n")) << result.err;
    const long skipped = std::stol(result.err.substr(prefix.size()));
    // The accepted range is 1100 ± 836 bytes, that is 264 to 1936.
    EXPECT_NEAR(skipped, 1100, 2 * 418) << "about the damaged part, give or take the frames it cut";
    const auto layout = ReadWavLayout((m_temp.Path() / "damaged.wav").string());
    ASSERT_TRUE(layout.has_value());
    // 44100 × 5 / 2 = 110250 frames, which is two and a half seconds at 44.1 kHz.
    EXPECT_GT(layout->SampleFrames(), 44100u * 5 / 2) << "the audio after the damage is there";

    // The same damaged input is run again with -q, and the damage report must then be missing.
    const ChildResult quiet = RunChild({kConverter, "-q", damaged});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.err, "") << "-q prints only errors";
}

TEST_F(ConvertEndToEnd, OutputFolderIsCreatedAndSameNamesAreToldApart) {
    const fs::path music = m_temp.Path() / "music";
    fs::create_directories(music / "live");
    fs::copy_file(kFixture, music / "song.mp3");
    fs::copy_file(kFixture, music / "live" / "song.mp3");
    // Two folder levels that do not exist yet; the converter must create both.
    const fs::path out = m_temp.Path() / "wav" / "deep";

    const ChildResult result =
        RunChild({kConverter, "-q", "-o", out.string(), (music / "song.mp3").string(),
                  (music / "live" / "song.mp3").string(), (music / "song.mp3").string()});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "") << "-q prints only errors";
    EXPECT_EQ(result.err, "");
    // Three sources share the stem "song". One of them is given twice, and each run still gets its
    // own numbered name.
    EXPECT_EQ(Listing(out), (std::set<std::string>{"song.wav", "song (2).wav", "song (3).wav"}));
    for (const auto& name : Listing(out)) {
        EXPECT_TRUE(ReadWavLayout((out / name).string()).has_value()) << name;
    }
}

TEST_F(ConvertEndToEnd, ASourceIsNeverOverwrittenByItsOwnConversion) {
    // An MPEG file named .wav, reached once directly and once through a link to its folder.
    const fs::path music = m_temp.Path() / "music";
    fs::create_directory(music);
    fs::copy_file(kFixture, music / "clip.wav");
    // The link makes a second path to the same clip.wav, so both conversions would land on the
    // source's own name.
    fs::create_directory_symlink(music, m_temp.Path() / "link");
    const std::string original = ReadFileContents((music / "clip.wav").string());

    const ChildResult result = RunChild({kConverter, "-q", (music / "clip.wav").string(), "-o",
                                         music.string(), (m_temp.Path() / "link" / "clip.wav").string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The source is unchanged, and each conversion got a numbered name instead of replacing it.
    EXPECT_EQ(ReadFileContents((music / "clip.wav").string()), original);
    EXPECT_EQ(Listing(music), (std::set<std::string>{"clip.wav", "clip (2).wav", "clip (3).wav"}));
}

TEST_F(ConvertEndToEnd, TwoSpellingsOfOneOutputGetTwoFiles) {
    fs::create_directories(m_temp.Path() / "f");
    fs::copy_file(kFixture, m_temp.Path() / "f" / "a.mp3");
    fs::copy_file(kFixture, m_temp.Path() / "f" / "a.mp2");
    ChildProcess::Options options;
    // The relative arguments below resolve inside the temporary folder.
    options.workingFolder = m_temp.Path().string();

    // a.mp3 and a.mp2 both map to a.wav in f, spelled once as "f/…" and once as "./f/…", yet they
    // still get two files.
    const ChildResult result = RunChild({kConverter, "f/a.mp3", "./f/a.mp2"}, options);

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "2 of 2 files converted.\n");
    EXPECT_EQ(Listing(m_temp.Path() / "f"), (std::set<std::string>{"a.mp3", "a.mp2", "a.wav", "a (2).wav"}));
    for (const char* name : {"a.wav", "a (2).wav"}) {
        EXPECT_TRUE(ReadWavLayout((m_temp.Path() / "f" / name).string()).has_value()) << name;
    }
}

// The first input is a pipe the test holds open: it converts only as far as the test feeds it.
class ConvertWithHeldInput : public ConvertEndToEnd {
protected:
    // m_temp belongs to the base class and is built first, so its path is ready here. m_pipe is
    // declared after m_held and binds to its path.
    HeldInput m_held{(m_temp.Path() / "held.mp3").string()};
    const std::string& m_pipe = m_held.Path();
};

TEST_F(ConvertWithHeldInput, OneJobAtATimeRunsInArgumentOrder) {
    const std::string second = (m_temp.Path() / "second.mp3").string();
    fs::copy_file(kFixture, second);
    const std::string secondWav = (m_temp.Path() / "second.wav").string();
    ChildProcess converter({kConverter, "-j", "1", m_pipe, second});

    // During this pause a second job would have time to finish if -j 1 let it start while the
    // first is blocked on the pipe.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(secondWav)) << "the second file waits for the first";
    // Feed fails when the converter no longer reads from the pipe.
    ASSERT_TRUE(m_held.Feed(ReadFileContents(kFixture))) << "the converter stopped reading";
    // Closing the writing end lets the decoder see the end of its input.
    m_held.End();
    const ChildResult result = converter.Wait();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(ReadWavLayout(secondWav).has_value());
    EXPECT_TRUE(ReadWavLayout((m_temp.Path() / "held.wav").string()).has_value());
}

TEST_F(ConvertWithHeldInput, SeveralJobsRunAtOnce) {
    const std::string second = (m_temp.Path() / "second.mp3").string();
    fs::copy_file(kFixture, second);
    ChildProcess converter({kConverter, "-j", "2", m_pipe, second});
    // The second file finishes while the first is still blocked on the pipe, which only happens if
    // both jobs run at once.
    EXPECT_TRUE(
        Eventually([&] { return ReadWavLayout((m_temp.Path() / "second.wav").string()).has_value(); }));
    m_held.End();
    // Nothing was ever fed, so the held input is empty, fails as non-MPEG and makes the run exit
    // with 1.
    EXPECT_EQ(converter.Wait().exitStatus, 1) << "an empty held input is no MPEG file";
}

TEST_F(ConvertWithHeldInput, InterruptStopsAfterTheCurrentStepWithAValidFile) {
    const std::string longMp3 = (m_temp.Path() / "long.mp3").string();
    // The long input is 20 seconds of audio.
    if (!MakeLongMp3(longMp3, 20)) {
        GTEST_SKIP() << "sox and lame are needed to make a long input";
    }
    const std::string mp3 = ReadFileContents(longMp3);
    const std::string wav = (m_temp.Path() / "held.wav").string();
    ChildProcess converter({kConverter, m_pipe});
    // A third of the bytes is roughly the first 6.7 seconds.
    ASSERT_TRUE(m_held.Feed(mp3.substr(0, mp3.size() / 3))) << "the converter stopped reading";
    // Written under its staging name until it is complete.
    const std::string staging = StagingPathFor(wav);
    // Waits until the staging file exists and has grown past 44 bytes.
    ASSERT_TRUE(Eventually([&] { return fs::exists(staging) && fs::file_size(staging) > 44; }));
    converter.SendSignal(SIGINT);
    const std::string stopping = "larkspur-convert: interrupted; stopping after the current step\n";
    // The stop message must appear before the rest of the input is fed, so the signal is handled
    // while the converter is blocked.
    ASSERT_TRUE(converter.WaitForError(stopping));
    // The step in progress waits for input; the converter then reads only what it still needs.
    m_held.FeedInBackground(mp3.substr(mp3.size() / 3));
    const ChildResult result = converter.Wait();

    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(result.exitStatus, 130);
    EXPECT_EQ(result.err, stopping);
    EXPECT_NE(result.out.find("interrupted"), std::string::npos) << result.out;
    const auto layout = ReadWavLayout(wav);
    ASSERT_TRUE(layout.has_value());
    EXPECT_GT(layout->SampleFrames(), 0u);
    // 44100 × 15 = 661500 frames, well short of the full 20 seconds.
    EXPECT_LT(layout->SampleFrames(), 44100u * 15) << "stopped before the end";
}

struct SignalCase {
    const char* name;
    int signal;
    double fed;          // the part of the input fed before the signal
    bool samplesWritten; // the first step's samples are on disk by then
};

// gtest uses this to print the case by its name in failure messages.
void PrintTo(const SignalCase& signalCase, std::ostream* out) {
    *out << signalCase.name;
}

class ConvertSignalled : public ConvertWithHeldInput, public testing::WithParamInterface<SignalCase> {};

// A stop signal ends the conversion after its current step with a complete file in place; SIGKILL
// leaves the staging file, whose header covers everything written a second before, and the next
// conversion of the same file clears it away.
TEST_P(ConvertSignalled, LeavesAValidHeader) {
    const SignalCase& c = GetParam();
    const std::string longMp3 = (m_temp.Path() / "long.mp3").string();
    if (!MakeLongMp3(longMp3, 20)) {
        GTEST_SKIP() << "sox and lame are needed to make a long input";
    }
    const std::string mp3 = ReadFileContents(longMp3);
    const std::string wav = (m_temp.Path() / "held.wav").string();
    const std::string staging = StagingPathFor(wav);
    // The fraction of the input's bytes to feed; for example, 0.33 of a 300000-byte file gives
    // 99000.
    const auto fed = static_cast<std::size_t>(static_cast<double>(mp3.size()) * c.fed);
    ChildProcess converter({kConverter, m_pipe});
    ASSERT_TRUE(m_held.Feed(mp3.substr(0, fed))) << "the converter stopped reading";
    // The converter has taken all it was given and waits for more.
    ASSERT_TRUE(WaitUntilSteady(staging, c.samplesWritten ? kWavHeaderBytes + 1 : 0, 300ms));

    if (c.signal == SIGKILL) {
        // Waiting a second lets the staging header catch up with everything written so far.
        std::this_thread::sleep_for(1s);
        const auto written = fs::file_size(staging);
        converter.SendSignal(SIGKILL);
        const ChildResult result = converter.Wait();
        EXPECT_EQ(result.signal, SIGKILL);
        EXPECT_FALSE(fs::exists(wav));
        const auto layout = ReadWavLayout(staging);
        ASSERT_TRUE(layout.has_value()) << "the header does not cover the file";
        // The header's data size plus the header must equal the file size measured before the
        // kill.
        EXPECT_EQ(layout->dataBytes + kWavHeaderBytes, written);
        EXPECT_GT(layout->SampleFrames(), 0u);

        const std::string copy = (m_temp.Path() / "copy" / "held.mp3").string();
        fs::create_directory(m_temp.Path() / "copy");
        fs::copy_file(longMp3, copy);
        // A copy in another folder, converted into the same output folder, targets the same
        // held.wav and must clear away the killed run's staging file.
        EXPECT_EQ(ChildProcess({kConverter, "-q", "-o", m_temp.Path().string(), copy}).Wait().exitStatus, 0);
        EXPECT_FALSE(fs::exists(staging)) << "the leftover of the killed conversion stays";
        EXPECT_TRUE(ReadWavLayout(wav).has_value());
        return;
    }
    converter.SendSignal(c.signal);
    ASSERT_TRUE(converter.WaitForError("interrupted; stopping after the current step"));
    m_held.FeedInBackground(mp3.substr(fed));
    const ChildResult result = converter.Wait();
    // 128 plus the signal number: 143 for SIGTERM and 129 for SIGHUP.
    EXPECT_EQ(result.exitStatus, 128 + c.signal) << result.err;
    // On a stop signal the staging file is renamed into place or removed; none is left over.
    EXPECT_FALSE(fs::exists(staging));
    const auto layout = ReadWavLayout(wav);
    ASSERT_TRUE(layout.has_value()) << "no valid WAV file in place";
    EXPECT_GT(layout->SampleFrames(), 0u);
    // 44100 × 19 = 837900 frames, just under the full 20 seconds.
    EXPECT_LT(layout->SampleFrames(), 44100u * 19) << "stopped before the end";
}

// A step is 3 s of audio; 20 s of input. At a tenth the first step is still being decoded.
const SignalCase kSignals[] = {
    {"TermEarly", SIGTERM, 0.1, false},    {"TermLate", SIGTERM, 0.66, true}, {"HangUp", SIGHUP, 0.33, true},
    {"KillAtAThird", SIGKILL, 0.33, true}, {"KillLate", SIGKILL, 0.66, true},
};

// Each instance is named after its case, for example
// Signals/ConvertSignalled.LeavesAValidHeader/TermEarly.
INSTANTIATE_TEST_SUITE_P(Signals, ConvertSignalled, testing::ValuesIn(kSignals),
                         [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

// One line of a tree: "a/b.mp3" a copy of the fixture, "a/b.txt" a small text, "a/b/" a folder,
// "a/link -> target" a symbolic link.
void MakeTree(const fs::path& root, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::size_t arrow = line.find(" -> ");
        // Without an arrow, substr(0, npos) keeps the whole line.
        const fs::path entry = root / line.substr(0, arrow);
        // A folder line creates itself; every other line creates only its parents.
        fs::create_directories(line.ends_with('/') ? entry : entry.parent_path());
        if (arrow != std::string::npos) {
            // The target is stored as written, so a relative target resolves from the link's own
            // folder.
            fs::create_symlink(line.substr(arrow + 4), entry);
        } else if (line.ends_with(".txt")) {
            WriteFileContents(entry.string(), "not audio");
        } else if (!line.ends_with('/')) {
            fs::copy_file(kFixture, entry);
        }
    }
}

struct FolderCase {
    const char* name;
    std::vector<std::string> tree;
    std::vector<std::string> arguments; // "%F" stands for the case's folder
    int exitStatus;
    const char* error; // on standard error
    std::set<std::string> newFiles;
};

// Replaces every "%F" in the text with the folder's path.
std::string WithFolder(std::string text, const fs::path& folder) {
    for (std::size_t at = text.find("%F"); at != std::string::npos; at = text.find("%F", at)) {
        text.replace(at, 2, folder.string());
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const FolderCase& c) {
    return out << c.name;
}

class ConvertFolders : public ConvertEndToEnd, public testing::WithParamInterface<FolderCase> {};

TEST_P(ConvertFolders, AFolderStandsForItsMp3Files) {
    const FolderCase& c = GetParam();
    // The whole temporary folder is the tree's root, and "%F" stands for it.
    const fs::path folder = m_temp.Path();
    MakeTree(folder, c.tree);
    const auto before = Listing(folder);
    std::vector<std::string> command{kConverter, "-q"};
    for (const std::string& argument : c.arguments) {
        command.push_back(WithFolder(argument, folder));
    }

    const ChildResult result = RunChild(command);

    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, WithFolder(c.error, folder));
    auto expected = before;
    expected.insert(c.newFiles.begin(), c.newFiles.end());
    EXPECT_EQ(Listing(folder), expected);
    for (const auto& name : c.newFiles) {
        // newFiles also lists created folders, which are not checked as WAV files.
        if (name.ends_with(".wav")) {
            EXPECT_TRUE(ReadWavLayout((folder / name).string()).has_value()) << name;
        }
    }
}

// Upper and mixed case extensions count as MP3, while the hidden folder, the hidden file and the
// text file do not. The links to "." and ".." would loop if they were followed.
const std::vector<std::string> kAlbum{
    "Album/CD1/01 Intro.mp3", "Album/CD1/02 Song.MP3", "Album/CD2/track 10.Mp3", "Album/cover.txt",
    "Album/.hidden/x.mp3",    "Album/.y.mp3",          "Album/again -> .",       "Album/CD2/up -> .."};

// The cases cover: outputs placed beside the sources; the tree kept below -o; a folder argument
// that keeps only its own name below -o, so Album/b.mp3 is left alone; and empty folders reported
// one by one, with status 1 even though single.mp3 converts.
INSTANTIATE_TEST_SUITE_P(
    Trees, ConvertFolders,
    testing::Values(FolderCase{"BesideTheSources",
                               kAlbum,
                               {"%F/Album"},
                               0,
                               "",
                               {"Album/CD1/01 Intro.wav", "Album/CD1/02 Song.wav", "Album/CD2/track 10.wav"}},
                    FolderCase{"StructureKeptBelowTheOutputFolder",
                               kAlbum,
                               {"-o", "%F/out", "%F/Album"},
                               0,
                               "",
                               {"out", "out/Album", "out/Album/CD1", "out/Album/CD1/01 Intro.wav",
                                "out/Album/CD1/02 Song.wav", "out/Album/CD2", "out/Album/CD2/track 10.wav"}},
                    FolderCase{"FoldersAndFilesTogether",
                               {"Album/CD1/a.mp3", "Album/b.mp3", "single.mp3"},
                               {"-o", "%F/out", "%F/single.mp3", "%F/Album/CD1"},
                               0,
                               "",
                               {"out", "out/single.wav", "out/CD1", "out/CD1/a.wav"}},
                    FolderCase{"AFolderWithoutMp3FilesIsReported",
                               {"Empty/", "Other/notes.txt", "Other/.hidden.mp3", "single.mp3"},
                               {"%F/Empty", "%F/single.mp3", "%F/Other"},
                               1,
                               "larkspur-convert: %F/Empty: No MP3 file in this folder\n"
                               "larkspur-convert: %F/Other: No MP3 file in this folder\n",
                               {"single.wav"}}),
    [](const testing::TestParamInfo<FolderCase>& test) { return std::string(test.param.name); });

TEST_F(ConvertEndToEnd, NoClobberSkipsWhatExistsByTheSameNaming) {
    const fs::path out = m_temp.Path() / "out";
    MakeTree(m_temp.Path(), {"x/a.mp3", "y/a.mp3", "z/b.mp3", "z/c.mp3"});
    const std::vector<std::string> sources{
        (m_temp.Path() / "x/a.mp3").string(), (m_temp.Path() / "y/a.mp3").string(),
        (m_temp.Path() / "z/b.mp3").string(), (m_temp.Path() / "z/c.mp3").string()};
    std::vector<std::string> command{kConverter, "-j", "1", "-o", out.string()};
    command.insert(command.end(), sources.begin(), sources.end());
    // The first run, without --no-clobber, sets the names: the second a.mp3 gets "a (2).wav".
    ASSERT_EQ(RunChild(command).exitStatus, 0);
    ASSERT_EQ(Listing(out), (std::set<std::string>{"a.wav", "a (2).wav", "b.wav", "c.wav"}));

    // a.wav is kept as it is, "a (2).wav" and b.wav are missing again, c.wav is a link to elsewhere.
    WriteFileContents((out / "a.wav").string(), "kept");
    fs::remove(out / "a (2).wav");
    fs::remove(out / "b.wav");
    fs::remove(out / "c.wav");
    fs::create_symlink(m_temp.Path() / "elsewhere.wav", out / "c.wav");
    // The option goes right after the program name, ahead of the other options.
    command.insert(command.begin() + 1, "--no-clobber");

    const ChildResult result = RunChild(command);

    EXPECT_EQ(result.exitStatus, 0) << "skipped files are no failure";
    EXPECT_EQ(result.err, "");
    // a.wav exists and c.wav is a link, so both count as existing and are skipped. The two missing
    // files are converted again.
    EXPECT_EQ(result.out, ConsoleReporter::SkippedLine(sources[0], (out / "a.wav").string()) + "\n" +
                              ConsoleReporter::SkippedLine(sources[3], (out / "c.wav").string()) + "\n" +
                              "2 of 4 files converted, 2 skipped.\n");
    EXPECT_EQ(ReadFileContents((out / "a.wav").string()), "kept");
    // Skipping a.wav does not shift the naming, so the second a.mp3 lands on "a (2).wav" as in the
    // first run.
    EXPECT_TRUE(ReadWavLayout((out / "a (2).wav").string()).has_value()) << "the second a.mp3 keeps its name";
    EXPECT_TRUE(ReadWavLayout((out / "b.wav").string()).has_value());
    EXPECT_TRUE(fs::is_symlink(out / "c.wav"));
    EXPECT_FALSE(fs::exists(m_temp.Path() / "elsewhere.wav")) << "nothing is written through the link";

    // -n bundled with other options; everything exists now.
    command.erase(command.begin() + 1);
    // The bundled -qn also suppresses the skip lines, because all four outputs exist now.
    command.insert(command.begin() + 1, "-qn");
    const ChildResult again = RunChild(command);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(ReadFileContents((out / "a.wav").string()), "kept");
}

TEST(ConvertReport, ProgressAndSummaryLines) {
    const std::string source = "/music/Ünïcode song.mp3";
    // The percentage has one decimal and is followed by two blanks and the path. A width of 0
    // leaves the line uncut.
    EXPECT_EQ(ConsoleReporter::ProgressLine({&source, 42.5}, 0), "42.5% complete  /music/Ünïcode song.mp3");
    EXPECT_EQ(ConsoleReporter::ProgressLine({&source, 100.0}, 0), "100.0% complete  /music/Ünïcode song.mp3");
    EXPECT_EQ(ConsoleReporter::ProgressLine({&source, std::nullopt}, 0), "pending  /music/Ünïcode song.mp3");
    // Cut by characters, never inside one.
    EXPECT_EQ(ConsoleReporter::ProgressLine({&source, 42.5}, 24), "42.5% complete  /music/Ü");

    // The first two numbers appear as the converted and failed counts, a true flag adds
    // "interrupted", and a fourth number adds the skipped count. The second argument is the total,
    // which gives the singular "file" when it is 1.
    EXPECT_EQ(ConsoleReporter::SummaryLine({3, 0, false}, 3), "3 of 3 files converted.");
    EXPECT_EQ(ConsoleReporter::SummaryLine({0, 1, false}, 1), "0 of 1 file converted, 1 failed.");
    EXPECT_EQ(ConsoleReporter::SummaryLine({1, 1, true}, 4),
              "1 of 4 files converted, 1 failed, interrupted.");
    EXPECT_EQ(ConsoleReporter::SummaryLine({1, 1, true, 2}, 4),
              "1 of 4 files converted, 1 failed, 2 skipped, interrupted.");
    EXPECT_EQ(ConsoleReporter::SkippedLine("/m/a.mp3", "/w/a.wav"), "skipped  /m/a.mp3  (/w/a.wav exists)");
}

} // namespace
