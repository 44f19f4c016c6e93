// "Make WAV File..." in the file managers: where a first start puts each entry, each entry's
// command run the way its file manager runs it, "-unregister", the double-click action of MP3
// files, which must stay the music player's, and what a start from a file manager or a launcher
// leaves behind.
#include "tests/e2e/larkspur/LarkspurProgramFixture.h"

#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

// Two selected files whose names hold blanks, both kinds of quotes and shell syntax.
const std::string kFirstName = "my \"live\" song";
const std::string kSecondName = "it's a `mix` of $HOME";

// A later start run by a file manager: the display does not matter to it.
const ChildProcess::EnvironmentChanges kFileManagerEnvironment{
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};

// The raw value of `key` in `group` of a desktop-format file, escapes and all.
std::string RawValue(const std::string& file, const std::string& group, const std::string& key) {
    std::istringstream lines(file);
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[" + group + "]";
        } else if (inGroup && line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// A value as GLib's key files read it.
std::string KeyFileUnescaped(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return text;
}

std::string XmlUnescaped(std::string text) {
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, entity.size(), character);
        }
    }
    return text;
}

// A path in single quotes, as GLib's g_shell_quote (Thunar) and Nemo's Quote=single write it.
std::string SingleQuoted(const std::string& path) {
    std::string quoted = "'";
    for (const char ch : path) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

// `command` with %F replaced by the files, each quoted as `quote` does.
std::string WithFiles(std::string command, const std::vector<std::string>& files,
                      const std::function<std::string(const std::string&)>& quote) {
    std::string list;
    for (const std::string& file : files) {
        list += (list.empty() ? "" : " ") + quote(file);
    }
    const std::size_t at = command.find("%F");
    EXPECT_NE(at, std::string::npos) << command;
    return at == std::string::npos ? command : command.replace(at, 2, list);
}

class FileManagerMenus : public LarkspurProgram {
protected:
    void SetUp() override {
        LarkspurProgram::SetUp();
        // The system's default Thunar actions, which a user without a uca.xml sees.
        const fs::path systemConfig = m_environment.Root() / "xdg";
        fs::create_directories(systemConfig / "Thunar");
        WriteFileContents(systemConfig / "Thunar" / "uca.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
                          "<icon>utilities-terminal</icon>\n<name>Open Terminal Here</name>\n"
                          "<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
                          "<patterns>*</patterns>\n<directories/>\n</action>\n</actions>\n");
        m_environment.Set("XDG_CONFIG_DIRS", systemConfig);
    }

    std::vector<std::string> SelectedFiles() const { return {Mp3(kFirstName), Mp3(kSecondName)}; }

    void ExpectBothConverted() const {
        EXPECT_TRUE(Eventually([&] { return Converted(kFirstName) && Converted(kSecondName); }))
            << "converted: " << OutputFiles().size();
    }

    static int Run(const std::vector<std::string>& command, const std::string& workingFolder = {}) {
        ChildProcess::Options options = Silenced(kFileManagerEnvironment);
        options.workingFolder = workingFolder;
        const ChildResult result = RunChild(command, options);
        return result.exited ? result.exitStatus : -1;
    }

    // As KIO and libfm-qt run an Exec line of the Desktop Entry format: GLib's launcher reads a
    // desktop file with the same line, puts the files in place of %F and runs it without a shell.
    void RunDesktopExec(const fs::path& entry, const std::string& group,
                        const std::vector<std::string>& files) const {
        const fs::path launcher = m_environment.Root() / "launch.desktop";
        WriteFileContents(launcher, "[Desktop Entry]\nType=Application\nName=Launch\nExec=" +
                                        RawValue(ReadFileContents(entry), group, "Exec") + "\n");
        std::vector<std::string> command{"/usr/bin/gio", "launch", launcher.string()};
        command.insert(command.end(), files.begin(), files.end());
        EXPECT_EQ(Run(command), 0);
    }
};

TEST_F(FileManagerMenus, AFirstStartPutsEachEntryWhereItsFileManagerReadsIt) {
    StartFirstCopy();
    for (const fs::path& entry : FileManagerEntries()) {
        ASSERT_TRUE(fs::exists(entry)) << entry;
    }

    // KDE reads a user's service menu only when it is executable; Nautilus runs its scripts.
    for (const fs::path& executable : {DolphinServiceMenu(), NautilusScript()}) {
        EXPECT_EQ(fs::status(executable).permissions() & fs::perms::owner_exec, fs::perms::owner_exec)
            << executable;
    }
    EXPECT_EQ(Run({"/bin/sh", "-n", NautilusScript().string()}), 0);

    // The validator knows only application entries: its complaints that these types are not
    // applications, and about the keys their own formats add, are the only ones allowed.
    for (const fs::path& entry : {DolphinServiceMenu(), FileManagerAction()}) {
        const ChildResult result = RunChild({"/usr/bin/desktop-file-validate", entry.string()});
        ASSERT_TRUE(result.exited) << "desktop-file-validate did not run";
        std::istringstream complaints(result.out + result.err);
        for (std::string line; std::getline(complaints, line);) {
            const bool typeSpecific = line.find("is not a registered type value") != std::string::npos ||
                                      line.find("but the type is \"Service\"") != std::string::npos ||
                                      line.find("key \"Tooltip\" in group") != std::string::npos ||
                                      line.find("key \"Profiles\" in group") != std::string::npos;
            EXPECT_TRUE(typeSpecific) << line;
        }
    }
    const std::string service = ReadFileContents(DolphinServiceMenu());
    EXPECT_EQ(RawValue(service, "Desktop Entry", "MimeType"), "audio/mpeg;inode/directory;");
    EXPECT_EQ(RawValue(service, "Desktop Entry", "X-KDE-Protocols"), "file") << "local files only";
    EXPECT_EQ(RawValue(service, "Desktop Action makeWavFile", "Name"), "Make WAV File...");

    // Thunar's file: the system's default action kept, ours once, however often it starts.
    PostMessageA(FindWindowA(nullptr, "Larkspur!"), WM_CLOSE, 0, 0);
    ASSERT_EQ(m_firstCopy->WaitForExit(), 0);
    StartFirstCopy();
    const std::string actions = ReadFileContents(ThunarActions());
    EXPECT_NE(actions.find("<name>Open Terminal Here</name>"), std::string::npos) << actions;
    const std::size_t ours = actions.find("<unique-id>larkspur-make-wav-file</unique-id>");
    ASSERT_NE(ours, std::string::npos) << actions;
    EXPECT_EQ(actions.find("<unique-id>larkspur-make-wav-file</unique-id>", ours + 1), std::string::npos)
        << actions;
    EXPECT_NE(actions.find("<name>Make WAV File...</name>"), std::string::npos) << actions;
}

TEST_F(FileManagerMenus, DolphinsServiceMenuGivesBothSelectedFilesToTheRunningCopy) {
    StartFirstCopy();
    RunDesktopExec(DolphinServiceMenu(), "Desktop Action makeWavFile", SelectedFiles());
    ExpectBothConverted();
}

TEST_F(FileManagerMenus, TheFileManagerActionGivesBothSelectedFilesToTheRunningCopy) {
    StartFirstCopy();
    RunDesktopExec(FileManagerAction(), "X-Action-Profile mp3", SelectedFiles());
    ExpectBothConverted();
}

// Nemo reads Exec from its key file, puts each path in single quotes (Quote=single) in place of
// %F and hands the line to GLib's command-line parser, which reads quotes as the shell does.
TEST_F(FileManagerMenus, NemosActionGivesBothSelectedFilesToTheRunningCopy) {
    StartFirstCopy();
    const std::string exec =
        KeyFileUnescaped(RawValue(ReadFileContents(NemoAction()), "Nemo Action", "Exec"));
    EXPECT_EQ(RawValue(ReadFileContents(NemoAction()), "Nemo Action", "Quote"), "single");
    EXPECT_EQ(Run({"/bin/sh", "-c", WithFiles(exec, SelectedFiles(), SingleQuoted)}), 0);
    ExpectBothConverted();
}

// Thunar puts each path, quoted by g_shell_quote, in place of %F and runs the line with /bin/sh
// from the folder shown.
TEST_F(FileManagerMenus, ThunarsActionGivesBothSelectedFilesToTheRunningCopy) {
    StartFirstCopy();
    const std::string actions = ReadFileContents(ThunarActions());
    const std::size_t ours = actions.find("<unique-id>larkspur-make-wav-file</unique-id>");
    ASSERT_NE(ours, std::string::npos) << actions;
    const std::size_t start = actions.find("<command>", ours) + 9;
    const std::string command =
        XmlUnescaped(actions.substr(start, actions.find("</command>", start) - start));
    EXPECT_EQ(Run({"/bin/sh", "-c", WithFiles(command, SelectedFiles(), SingleQuoted)}, Music().string()), 0);
    ExpectBothConverted();
}

// Nautilus runs a script from the folder shown, with the selected names as its arguments; files
// that are no MP3 files and names that are not there (remote places come as addresses) stay out,
// folders go in.
TEST_F(FileManagerMenus, NautilusScriptGivesTheSelectedMp3FilesToTheRunningCopy) {
    StartFirstCopy();
    Mp3(kFirstName);
    Mp3(kSecondName);
    WriteFileContents(Music() / "cover.jpg", "not music");
    fs::copy_file(Mp3("upper"), Music() / "LOUD.MP3");
    fs::create_directories(Music() / "Album");
    Mp3("Album/inside");
    EXPECT_EQ(Run({NautilusScript().string(), kFirstName + ".mp3", "cover.jpg", kSecondName + ".mp3",
                   "LOUD.MP3", "sftp://host/remote.mp3", "Album"},
                  Music().string()),
              0);
    ExpectBothConverted();
    EXPECT_TRUE(Eventually([&] { return Converted("LOUD") && Converted("Album/inside"); }));
    EXPECT_EQ(OutputFiles(),
              (std::set<std::string>{kFirstName + ".wav", kSecondName + ".wav", "LOUD.wav", "Album"}));
}

TEST_F(FileManagerMenus, UnregisterRemovesEveryEntryAndKeepsTheUsersOwnThunarActions) {
    const std::string usersOwn =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"
        "  <action>\n    <name>Mine</name>\n    <unique-id>1700000000-1</unique-id>\n"
        "    <command>echo &quot;%F&quot; &amp;&amp; true</command>\n  </action>\n"
        "  <!-- kept as it was -->\n</actions>\n";
    fs::create_directories(ThunarActions().parent_path());
    WriteFileContents(ThunarActions(), usersOwn);
    StartFirstCopy();
    ASSERT_NE(ReadFileContents(ThunarActions()).find("larkspur-make-wav-file"), std::string::npos);

    auto unregister = Start({"-unregister"}, false);
    EXPECT_EQ(unregister->WaitForExit(), 0);
    EXPECT_EQ(m_firstCopy->WaitForExit(), 0);
    for (const fs::path& entry : FileManagerEntries()) {
        EXPECT_FALSE(fs::exists(entry)) << entry;
    }
    EXPECT_EQ(ReadFileContents(ThunarActions()), usersOwn);
}

// Before, the verb was an application for audio/mpeg, and the desktop made it the files'
// double-click action once its caches were rebuilt.
TEST_F(FileManagerMenus, TheMusicPlayerStaysTheActionThatOpensMp3Files) {
    const fs::path applications = m_environment.DataHome() / "applications";
    const fs::path systemData = m_environment.Root() / "system-data";
    fs::create_directories(applications);
    fs::create_directories(systemData);
    m_environment.Set("XDG_DATA_DIRS", systemData);
    WriteFileContents(applications / "player.desktop",
                      "[Desktop Entry]\nType=Application\nName=Player\nExec=true %U\nMimeType=audio/mpeg;\n");
    auto updateDatabase = [&] {
        EXPECT_EQ(Run({"/usr/bin/update-desktop-database", applications.string()}), 0);
    };
    auto expectPlayerAlone = [&](const char* when) {
        const ChildResult result =
            RunChild({"/usr/bin/gio", "mime", "audio/mpeg"},
                     ChildProcess::Options{{{"LC_ALL", "C.UTF-8"}}, {}, ChildProcess::Output::Captured, {}});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << when << ": " << result.err;
        const std::string firstLine = result.out.substr(0, result.out.find('\n'));
        EXPECT_NE(firstLine.find("player.desktop"), std::string::npos) << when << ":\n" << result.out;
        EXPECT_EQ(result.out.find("larkspur"), std::string::npos) << when << ":\n" << result.out;
    };
    updateDatabase();
    expectPlayerAlone("before a first start");

    // As earlier versions wrote it; GLib lists only entries whose program exists.
    WriteFileContents(EarlierVerbEntry(), "[Desktop Entry]\nType=Application\nName=Make WAV File...\nExec=" +
                                              std::string(LARKSPUR_BINARY) +
                                              " %f\nMimeType=audio/mpeg;\nNoDisplay=true\n");
    StartFirstCopy();
    expectPlayerAlone("after a first start");
    updateDatabase();
    expectPlayerAlone("after update-desktop-database");
}

// A copy started from a file manager's folder, on a USB stick say, must not keep it busy.
TEST_F(FileManagerMenus, TheRunningCopyLeavesTheFolderItWasStartedIn) {
    SetUpOutputFolder();
    Mp3("here");
    m_firstCopy = Start({"here.mp3"}, true, Music().string());
    ASSERT_TRUE(Eventually([&] { return fs::exists(SocketPath()); }));
    EXPECT_TRUE(Eventually([&] { return Converted("here"); })) << "the relative path was made absolute first";

    const fs::path program = fs::canonical(LARKSPUR_BINARY);
    std::vector<fs::path> folders;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        std::error_code error;
        if (fs::read_symlink(process.path() / "exe", error) == program) {
            folders.push_back(fs::read_symlink(process.path() / "cwd", error));
        }
    }
    EXPECT_FALSE(folders.empty());
    EXPECT_EQ(std::count(folders.begin(), folders.end(), Music()), 0);
}

// The installed launcher runs "larkspur -startup %F": files dropped on it are queued, in the
// first copy and in a later start alike, and "-startup" is not taken for a file.
TEST_F(FileManagerMenus, TheLauncherGivenFilesHandsThemOver) {
    m_environment.Set("PATH", fs::path(LARKSPUR_BINARY).parent_path().string() + ":" + std::getenv("PATH"));
    const fs::path launcher =
        fs::path(LARKSPUR_FIXTURES_DIR).parent_path().parent_path() / "packaging" / "larkspur.desktop";
    StartFirstCopy({"-startup", Mp3("dropped")});
    EXPECT_TRUE(Eventually([&] { return Converted("dropped"); }));
    RunDesktopExec(launcher, "Desktop Entry", SelectedFiles());
    ExpectBothConverted();
    SecondStart({"-STARTUP", Mp3("third")});
    EXPECT_TRUE(Eventually([&] { return Converted("third"); }));
    EXPECT_EQ(OutputFiles(),
              (std::set<std::string>{"dropped.wav", kFirstName + ".wav", kSecondName + ".wav", "third.wav"}));
}

// With no copy running, the start that cannot hand a name over becomes the running copy, which
// says so in its own message box (shown on the window's side), and ends cleanly later.
TEST_F(FileManagerMenus, ANameThatCannotBeHandedOverStillBringsUpTheRunningCopy) {
    SetUpOutputFolder();
    m_firstCopy = Start({"/music/odd|name.mp3"}, true);
    EXPECT_TRUE(Eventually([&] { return fs::exists(SocketPath()); }));
    EXPECT_TRUE(m_firstCopy->Running());
    EXPECT_TRUE(OutputFiles().empty());
}

} // namespace
