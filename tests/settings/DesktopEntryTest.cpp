/*
 * Checks how the desktop entry code quotes Exec arguments, formats entries and groups into file
 * text, and writes or removes the files. ParseExec and ExecLine read an Exec value back out of
 * formatted text. With them, paths holding spaces, quotes, backslashes, percent signs, tabs and
 * shell characters are checked to come back whole after QuoteExecArgument and FormatDesktopEntry.
 * The writing tests put their files in a ScopedXdgEnvironment folder and check each file's text,
 * mode, inode and neighbours after every write.
 */
#include "platform/DesktopEntry.h"

#include "tests/support/FileContents.h"
#include "tests/support/ScopedXdgEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Reads an Exec value back the way a desktop does: first the string escapes of the file, then
// the quoting of the arguments, then "%%".
std::vector<std::string> ParseExec(const std::string& value) {
    // First pass: \s, \n, \t and \r become a space, newline, tab and carriage return. A backslash
    // before any other character keeps just that character, so two backslashes give one, and a
    // lone backslash at the very end stays as it is.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 's'   ? ' '
                         : next == 'n' ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                                       : next;
        } else {
            unescaped += value[i];
        }
    }
    // Second pass: unquoted spaces split the arguments, a backslash inside quotes keeps the next
    // character, and "%%" gives "%".
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool inArgument = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char ch = unescaped[i];
        if (quoted && ch == '\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (ch == '"') {
            quoted = !quoted;
            // A quote marks an argument even with nothing between the quotes, so a pair of quotes
            // gives one empty argument.
            inArgument = true;
        } else if (ch == ' ' && !quoted) {
            // A leading space or a run of spaces adds no empty argument, since inArgument is false
            // there.
            if (inArgument) {
                arguments.push_back(current);
            }
            current.clear();
            inArgument = false;
        } else if (ch == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
            inArgument = true;
        } else {
            current += ch;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

std::string ExecLine(const std::string& file) {
    // 6 is the length of "\nExec=". Starting the search with a newline keeps a key that only ends
    // in "Exec", such as TryExec, from matching. The value ends at the next newline.
    const std::size_t start = file.find("\nExec=") + 6;
    return file.substr(start, file.find('\n', start) - start);
}

TEST(DesktopEntry, ExecQuotingOnlyWhereNeeded) {
    EXPECT_EQ(QuoteExecArgument("/usr/bin/larkspur"), "/usr/bin/larkspur");
    EXPECT_EQ(QuoteExecArgument("/opt/My Tools/larkspur"), "\"/opt/My Tools/larkspur\"");
    EXPECT_EQ(QuoteExecArgument("/a$b`c\"d\\e"), "\"/a\\$b\\`c\\\"d\\\\e\"");
    EXPECT_EQ(QuoteExecArgument("/100%/x"), "/100%%/x");
    EXPECT_EQ(QuoteExecArgument(""), "\"\"");
}

TEST(DesktopEntry, AwkwardProgramPathsComeBackWholeFromTheFile) {
    for (const std::string path : {"/usr/bin/larkspur", "/opt/My Tools/lark spur", "/x/a\\b", "/x/$HOME/`id`",
                                   "/x/it's \"quoted\"", "/x/100%", "/x/tab\there", " /leading blank"}) {
        DesktopEntry entry;
        entry.name = "Larkspur";
        // Each path is quoted, given "-startup", formatted into a whole file and parsed back.
        // Exactly two arguments must come out: the path unchanged, then "-startup".
        entry.exec = QuoteExecArgument(path) + " -startup";
        const std::vector<std::string> arguments = ParseExec(ExecLine(FormatDesktopEntry(entry)));
        ASSERT_EQ(arguments.size(), 2U) << path;
        EXPECT_EQ(arguments[0], path);
        EXPECT_EQ(arguments[1], "-startup");
    }
}

TEST(DesktopEntry, FileHoldsTheKeysInItsGroup) {
    DesktopEntry entry;
    entry.name = "Make WAV File...";
    // The leading space is written as \s and the newline as \n. The keys follow the group header
    // in a fixed order, and the % in Exec is written as given.
    entry.comment = " two\nlines";
    entry.exec = "larkspur %f";
    entry.icon = "larkspur";
    entry.autostartEnabled = true;
    EXPECT_EQ(FormatDesktopEntry(entry), "[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Make WAV File...\n"
                                         "Comment=\\stwo\\nlines\n"
                                         "Exec=larkspur %f\n"
                                         "Icon=larkspur\n"
                                         "X-GNOME-Autostart-enabled=true\n");
}

TEST(DesktopEntry, GroupsComeInTheirOrderWithABlankLineBetween) {
    // Groups and their keys keep the order given, a blank line parts the groups, and a backslash
    // in a value is written doubled.
    EXPECT_EQ(FormatDesktopFile({{"Desktop Entry", {{"Type", "Service"}, {"Actions", "go;"}}},
                                 {"Desktop Action go", {{"Name", "a\\b"}}}}),
              "[Desktop Entry]\nType=Service\nActions=go;\n\n[Desktop Action go]\nName=a\\\\b\n");
}

TEST(DesktopEntry, WriteReplacesInOneStepAndLeavesNoTemporaryFile) {
    ScopedXdgEnvironment environment;
    const std::filesystem::path folder = environment.DataHome() / "applications" / "new";
    const std::string path = (folder / "entry.desktop").string();
    DesktopEntry entry;
    entry.name = "First";
    entry.exec = "first";
    ASSERT_TRUE(WriteDesktopEntry(path, entry));
    entry.name = "Second";
    ASSERT_TRUE(WriteDesktopEntry(path, entry));

    const std::string text = ReadFileContents(path);
    EXPECT_EQ(text, FormatDesktopEntry(entry));
    // After two writes the folder holds a single entry, so no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0644));

    // Removing a file that is already gone still returns true. A write under /dev/null, which is
    // not a folder, returns false.
    EXPECT_TRUE(RemoveDesktopEntry(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(RemoveDesktopEntry(path));
    EXPECT_FALSE(WriteDesktopEntry("/dev/null/entry.desktop", entry));
}

// File managers load an entry again whenever it changes, so one that is already as wanted stays
// the same file; other bytes of the same length, or another mode, are still written.
TEST(DesktopEntry, AFileAlreadyAsWantedIsNotWrittenAgain) {
    ScopedXdgEnvironment environment;
    const std::string path = (environment.DataHome() / "entry.desktop").string();
    const std::vector<DesktopFileGroup> groups{{"Desktop Entry", {{"Type", "Service"}}}};
    const std::string text = FormatDesktopFile(groups);
    // The file's inode, or 0 when stat fails; the test takes an unchanged inode to mean the file
    // was not written again.
    const auto inode = [&] {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    ASSERT_TRUE(WriteDesktopFile(path, groups, 0644));
    const ino_t written = inode();
    ASSERT_TRUE(WriteDesktopFile(path, groups, 0644));
    EXPECT_EQ(inode(), written) << "the same bytes were written again";

    // The same length but other bytes, which the next write must still replace.
    ASSERT_TRUE(WriteFileContents(path, std::string(text.size(), 'x')));
    ASSERT_TRUE(WriteDesktopFile(path, groups, 0644));
    EXPECT_EQ(ReadFileContents(path), text);
    // Only the mode differs here, and the write still changes it to 0755.
    ASSERT_TRUE(WriteDesktopFile(path, groups, 0755));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0755));
}

} // namespace
