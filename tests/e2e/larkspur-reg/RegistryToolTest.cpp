// larkspur-reg run as a program, against the same store as the program's own code; and the
// headless converter taking its destination from what the tool stored.
#include "platform/Registry.h"
#include "settings/AppSettings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/TmpfsMount.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A test name for a case of a table: its number, then the letters and digits of `text`.
std::string CaseName(std::size_t index, const std::string& text) {
    // Test names may hold only letters, digits and underscores, so everything else in `text` is
    // dropped. The index prefix keeps names apart when two texts reduce to the same letters. For
    // example, CaseName(3, "REG_DWORD") gives "3_REGDWORD".
    std::string name = std::to_string(index) + "_";
    for (const char c : text) {
        // The cast to unsigned char is needed because std::isalnum has undefined behaviour for
        // negative char values, such as bytes of UTF-8 text.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return name;
}

// `status` comes from StatusOf, so a run ended by a signal never reads as exit status 0; `out` and
// `err` are the program's captured standard output and error.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The exit status, or 128 and the signal's number for a program that a signal ended.
int StatusOf(const ChildResult& result) {
    // For example, a program killed by signal 9 gives 137, as a shell reports it.
    return result.exited ? result.exitStatus : 128 + result.signal;
}

class RegistryToolTest : public testing::Test {
protected:
    ProgramRun Tool(const std::vector<std::string>& arguments) {
        return RunProgram(LARKSPUR_REG_BINARY, arguments);
    }

    static ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
        // The program path goes first, as argv[0], followed by the caller's arguments in order.
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildResult result = RunChild(command);
        return {StatusOf(result), std::move(result.out), std::move(result.err)};
    }

    // Reads the stored type through the registry API in this process rather than through the tool,
    // so the check does not depend on how query formats its output. If the key cannot be opened,
    // the result stays REG_NONE.
    static DWORD StoredType(const char* path, const char* name) {
        HKEY key = nullptr;
        DWORD type = REG_NONE;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, name, nullptr, &type, nullptr, nullptr);
            RegCloseKey(key);
        }
        return type;
    }

    // Built anew for each test, so every test starts from the store this environment sets up.
    // Root() gives a folder for the test's own files, and UserRegistry() gives the store's file.
    ScopedXdgEnvironment environment_;
};

struct TypedCase {
    // `storedType` is the registry type that set must store; `shown` is query's output line
    // without its trailing newline.
    const char* type; // nullptr: the default type
    const char* data;
    DWORD storedType;
    const char* shown;
};

// Gives gtest a readable description of a case in failure messages instead of raw bytes.
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << (c.type != nullptr ? c.type : "default type") << " \"" << c.data << '"';
}

class RegistryToolTypes : public RegistryToolTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(RegistryToolTypes, SetStoresTheTypeAndQueryShowsTheData) {
    const TypedCase& c = GetParam();
    // The key is written here with the short root HKCU; the query below uses the long root, a
    // lowercased path and the name "V", so root names, key names and value names must all match
    // without regard to case.
    std::vector<std::string> arguments{"set", "HKCU\\Software\\Tool\\Deep", "v"};
    if (c.type != nullptr) {
        arguments.insert(arguments.end(), {"--type", c.type});
    }
    // The data always comes last; set takes a key, a name, an optional --type and then the data.
    arguments.emplace_back(c.data);
    ASSERT_EQ(Tool(arguments).status, 0);
    EXPECT_EQ(StoredType("Software\\Tool\\Deep", "v"), c.storedType);
    const ProgramRun query = Tool({"query", "HKEY_CURRENT_USER\\software\\tool\\deep", "V"});
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, std::string(c.shown) + "\n");
}

// The values exercised: "0x2a" is read as hex and shown as 42; 4294967295 is the largest DWORD;
// binary data may separate bytes with commas or blanks and is shown as "01ff00"; an empty string
// is stored and shown as empty.
INSTANTIATE_TEST_SUITE_P(Types, RegistryToolTypes,
                         testing::Values(TypedCase{nullptr, "C:\\Music \"x\"", REG_SZ, "C:\\Music \"x\""},
                                         TypedCase{"REG_EXPAND_SZ", "$HOME/wav", REG_EXPAND_SZ, "$HOME/wav"},
                                         TypedCase{"reg_dword", "0x2a", REG_DWORD, "42"},
                                         TypedCase{"REG_DWORD", "4294967295", REG_DWORD, "4294967295"},
                                         TypedCase{"REG_BINARY", "01,ff 00", REG_BINARY, "01ff00"},
                                         TypedCase{"REG_SZ", "", REG_SZ, ""}),
                         [](const testing::TestParamInfo<TypedCase>& typed) {
                             // Cases with no type are named "default".
                             return CaseName(typed.index,
                                             typed.param.type != nullptr ? typed.param.type : "default");
                         });

TEST_F(RegistryToolTest, ListingAndExportOfATree) {
    // An empty value name sets the key's default value, which query lists as "(Default)".
    ASSERT_EQ(Tool({"set", "HKCU\\Software\\Tool", "", "top \"quoted\" \\ text"}).status, 0);
    ASSERT_EQ(Tool({"set", "HKCU\\Software\\Tool", "Count", "--type", "REG_DWORD", "7"}).status, 0);
    ASSERT_EQ(Tool({"set", "HKCU\\Software\\Tool\\b", "raw", "--type", "REG_BINARY", "00ff"}).status, 0);
    // The "--type=NAME" form is accepted as well as "--type NAME".
    ASSERT_EQ(Tool({"set", "HKCU\\Software\\Tool\\a", "x", "--type=REG_EXPAND_SZ", "e"}).status, 0);

    // A query without a value name lists the key's values, then a blank line, then the full paths
    // of its subkeys. The subkeys come out as a before b even though b was written first.
    const ProgramRun query = Tool({"query", "HKCU\\Software\\Tool"});
    EXPECT_EQ(query.status, 0);
    EXPECT_EQ(query.out, "HKEY_CURRENT_USER\\Software\\Tool\n"
                         "    (Default)    REG_SZ    top \"quoted\" \\ text\n"
                         "    Count    REG_DWORD    7\n"
                         "\n"
                         "HKEY_CURRENT_USER\\Software\\Tool\\a\n"
                         "HKEY_CURRENT_USER\\Software\\Tool\\b\n");

    const ProgramRun exported = Tool({"export", "HKCU\\Software\\Tool"});
    EXPECT_EQ(exported.status, 0);
    // Export writes the .reg format: strings have their quotes and backslashes escaped, DWORDs are
    // written as eight hex digits, REG_EXPAND_SZ is written as hex(2) bytes (65,00 for "e"),
    // binary is written as hex bytes, and every key's block ends with a blank line.
    EXPECT_EQ(exported.out, "Windows Registry Editor Version 5.00\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Tool]\n"
                            "@=\"top \\\"quoted\\\" \\\\ text\"\n"
                            "\"Count\"=dword:00000007\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Tool\\a]\n"
                            "\"x\"=hex(2):65,00\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Tool\\b]\n"
                            "\"raw\"=hex:00,ff\n"
                            "\n");

    // With no key given, export covers every root. The output is only searched, for the test's
    // subkey and the HKEY_LOCAL_MACHINE header, rather than compared whole.
    const ProgramRun everything = Tool({"export"});
    EXPECT_EQ(everything.status, 0);
    EXPECT_NE(everything.out.find("\n[HKEY_CURRENT_USER\\Software\\Tool\\b]\n"), std::string::npos);
    EXPECT_NE(everything.out.find("\n[HKEY_LOCAL_MACHINE]\n"), std::string::npos);
}

TEST_F(RegistryToolTest, DeleteAValueOrAWholeKey) {
    // Setting a value under Tool\a\b creates the keys above it as needed.
    ASSERT_EQ(Tool({"set", "HKCU\\Software\\Tool\\a\\b", "v", "1"}).status, 0);
    ASSERT_EQ(Tool({"set", "HKCU\\Software\\Tool", "w", "2"}).status, 0);
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\Tool", "w"}).status, 0);
    EXPECT_EQ(Tool({"query", "HKCU\\Software\\Tool", "w"}).status, 1);
    // Deleting a key removes its whole subtree, including a\b, while its parent Software stays
    // queryable.
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\Tool"}).status, 0);
    EXPECT_EQ(Tool({"query", "HKCU\\Software\\Tool\\a\\b"}).status, 1);
    EXPECT_EQ(Tool({"query", "HKCU\\Software"}).status, 0);
}

// Exit status 1 marks a key or value that does not exist, and 2 a malformed command line.
// `message` is searched for as a substring of standard error.
struct FailureCase {
    std::vector<std::string> arguments;
    int status;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    for (const std::string& argument : c.arguments) {
        *out << '"' << argument << "\" ";
    }
}

class RegistryToolFailures : public RegistryToolTest, public testing::WithParamInterface<FailureCase> {};

// Every failure must print nothing on standard output and a message on standard error that starts
// with the tool's name.
TEST_P(RegistryToolFailures, ExitStatusAndMessage) {
    const ProgramRun run = Tool(GetParam().arguments);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_TRUE(run.err.starts_with("larkspur-reg: ")) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// "HKCU\\\\Software" holds two backslashes in a row, so one part of the path is empty. 4294967296
// is one more than the largest DWORD. A root key itself may be queried but never deleted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryToolFailures,
    testing::Values(
        FailureCase{{"query", "HKCU\\Missing"}, 1, "HKEY_CURRENT_USER\\Missing does not exist"},
        FailureCase{{"query", "HKCU", "missing"}, 1, "\"missing\" of HKEY_CURRENT_USER does not exist"},
        FailureCase{{"delete", "HKLM\\Missing"}, 1, "does not exist"},
        FailureCase{{"delete", "HKCU", "missing"}, 1, "does not exist"},
        FailureCase{{"query", "HKXX\\Software"}, 2, "does not start with HKCU"},
        FailureCase{{"query", "HKCU\\\\Software"}, 2, "empty name"},
        FailureCase{{"frob"}, 2, "unknown command frob"}, FailureCase{{}, 2, "no command"},
        FailureCase{{"set", "HKCU\\a", "b"}, 2, "wrong number of arguments for set"},
        FailureCase{{"set", "HKCU\\a", "b", "--type", "REG_DWORD", "-5"}, 2, "is no REG_DWORD"},
        FailureCase{{"set", "HKCU\\a", "b", "--type", "REG_DWORD", "4294967296"}, 2, "is no REG_DWORD"},
        FailureCase{{"set", "HKCU\\a", "b", "--type", "REG_BINARY", "abc"}, 2, "is no REG_BINARY"},
        FailureCase{{"set", "HKCU\\a", "b", "--type", "REG_MULTI_SZ", "x"}, 2, "unknown type"},
        FailureCase{{"query", "HKCU", "--type", "REG_SZ"}, 2, "--type belongs to set"},
        FailureCase{{"delete", "HKCU"}, 2, "a root cannot be deleted"}),
    [](const testing::TestParamInfo<FailureCase>& failure) {
        // The arguments are joined with blanks, which CaseName then drops; for example, the first
        // case becomes "0_queryHKCUMissing".
        std::string arguments;
        for (const std::string& argument : failure.param.arguments) {
            arguments += argument + " ";
        }
        return CaseName(failure.index, arguments);
    });

TEST_F(RegistryToolTest, ToolAndProgramShareTheStore) {
    // Written with no --type, so the value is a REG_SZ holding "4", and LoadSettings is expected
    // to read it as 4. The mixed-case "SoftWare" must still reach the key the program uses.
    ASSERT_EQ(Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "Priority", "4"}).status, 0);
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_EQ(settings.Priority, 4);
    settings.sWavLoc = "/from/the/program";
    settings.RunAtStartup = FALSE;
    // After the save, the tool, as a separate process, must see the program's change.
    settings.SaveSettings();
    EXPECT_EQ(Tool({"query", "HKCU\\Software\\Larkspur\\Larkspur", "sWavLoc"}).out, "/from/the/program\n");
}

// Runs 4 rounds of 8 concurrent set processes, all on one key. If writers clobbered one another's
// changes to the store, the single query at the end would miss some of the 32 names.
TEST_F(RegistryToolTest, ManyToolsWritingAtOnceLoseNothing) {
    constexpr int kRounds = 4;
    constexpr int kAtOnce = 8;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<ChildProcess>> tools;
        for (int i = 0; i < kAtOnce; ++i) {
            // Names such as "r2t5" serve as both the value name and its data, so each listing line
            // can be checked exactly.
            const std::string name = "r" + std::to_string(round) + "t" + std::to_string(i);
            tools.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
                LARKSPUR_REG_BINARY, "set", "HKCU\\Software\\Parallel", name, name}));
        }
        for (const auto& tool : tools) {
            // All tools of a round are waited for before the next round starts, so at most 8 run
            // at once.
            EXPECT_EQ(StatusOf(tool->Wait()), 0);
        }
    }
    const ProgramRun query = Tool({"query", "HKCU\\Software\\Parallel"});
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kAtOnce; ++i) {
            const std::string name = "r" + std::to_string(round) + "t" + std::to_string(i);
            // This matches query's listing format, with four blanks before and between the fields.
            EXPECT_NE(query.out.find("    " + name + "    REG_SZ    " + name + "\n"), std::string::npos)
                << name;
        }
    }
}

TEST_F(RegistryToolTest, ConverterTakesItsDefaultFolderFromTheSettings) {
    const fs::path source = environment_.Root() / "song.mp3";
    fs::copy_file(fs::path(LARKSPUR_FIXTURES_DIR) / "cbr-stereo.mp3", source);
    // The folder name holds a blank and is not created by the test, so the converter must create
    // it.
    const fs::path stored = environment_.Root() / "stored folder";
    const fs::path named = environment_.Root() / "named";
    ASSERT_EQ(Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "iWavLoc", "1"}).status, 0);
    ASSERT_EQ(Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "sWavLoc", stored.string()}).status, 0);

    const ProgramRun fromSettings = RunProgram(LARKSPUR_CONVERT_BINARY, {source.string()});
    EXPECT_EQ(fromSettings.status, 0) << fromSettings.err;
    EXPECT_TRUE(fs::exists(stored / "song.wav"));
    // With iWavLoc set to 1, nothing may be written beside the source file.
    EXPECT_FALSE(fs::exists(environment_.Root() / "song.wav"));

    const ProgramRun overridden =
        RunProgram(LARKSPUR_CONVERT_BINARY, {"-o", named.string(), source.string()});
    EXPECT_EQ(overridden.status, 0) << overridden.err;
    EXPECT_TRUE(fs::exists(named / "song.wav"));

    // With iWavLoc set to 0, the WAV file goes beside the MP3 file, which is in Root().
    ASSERT_EQ(Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "iWavLoc", "0"}).status, 0);
    const ProgramRun beside = RunProgram(LARKSPUR_CONVERT_BINARY, {source.string()});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(fs::exists(environment_.Root() / "song.wav"));
}

// The issue seen with a read-only configuration folder: the settings went unread, so the WAV
// file went beside the MP3 file, and the tool said only "access denied".
TEST_F(RegistryToolTest, OnAReadOnlyFileSystemTheSettingsAreUsedAndAChangeIsRefusedWithTheReason) {
    const fs::path source = environment_.Root() / "song.mp3";
    fs::copy_file(fs::path(LARKSPUR_FIXTURES_DIR) / "cbr-stereo.mp3", source);
    const fs::path stored = environment_.Root() / "stored folder";
    const fs::path folder = environment_.UserRegistry().parent_path();
    // The mount point must exist before the tmpfs is mounted on it. The mount hides the folder's
    // earlier contents, so the following set commands write into the tmpfs.
    fs::create_directories(folder);
    TmpfsMount mount(folder.string(), "size=1m");
    if (!mount.Mounted()) {
        // Mounting needs privileges that a test run may lack; the test is skipped instead of
        // failed.
        GTEST_SKIP() << mount.Why();
    }
    ASSERT_EQ(Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "iWavLoc", "1"}).status, 0);
    ASSERT_EQ(Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "sWavLoc", stored.string()}).status, 0);
    // The remount happens only after the settings are written, so the store holds them when it
    // becomes read-only.
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);

    const ProgramRun query = Tool({"query", "HKCU\\SoftWare\\Larkspur\\Larkspur", "sWavLoc"});
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, stored.string() + "\n");

    const ProgramRun set = Tool({"set", "HKCU\\SoftWare\\Larkspur\\Larkspur", "sWavLoc", "/elsewhere"});
    // A refused write exits with status 1, and its message names the store file and the system's
    // reason.
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(
        set.err.find("access denied (" + environment_.UserRegistry().string() + ": Read-only file system)"),
        std::string::npos)
        << set.err;

    const ProgramRun converted = RunProgram(LARKSPUR_CONVERT_BINARY, {source.string()});
    EXPECT_EQ(converted.status, 0) << converted.err;
    // The converter must still read the stored folder from the read-only store and write there,
    // not beside the MP3 file.
    EXPECT_TRUE(fs::exists(stored / "song.wav"));
    EXPECT_FALSE(fs::exists(environment_.Root() / "song.wav"));
}

} // namespace
