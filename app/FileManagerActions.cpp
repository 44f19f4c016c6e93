#include "app/FileManagerActions.h"

#include "app/ThunarActions.h"
#include "platform/DesktopEntry.h"
#include "platform/FileReplace.h"
#include "platform/XdgFolders.h"
#include "res/ProgramNames.h"
#include "res/StringTable.h"
#include "res/resource.h"

#include <QFile>
#include <filesystem>
#include <string_view>

namespace {

constexpr char kFileName[] = "larkspur-make-wav-file";
constexpr char kDescription[] =
    "Convert the selected MP3 files, and those in the selected folders, into WAV files";
// MP3 files, and folders, which stand for the MP3 files inside them.
constexpr char kMimeType[] = "audio/mpeg;inode/directory;";
// Tells our Thunar action apart from the user's own.
const QString kThunarActionId = QStringLiteral("larkspur-make-wav-file");

std::string DataPath(const std::filesystem::path& below) {
    return (XdgDataHome() / below).string();
}

// Dolphin reads it only when it is executable; X-KDE-Protocols keeps it off files that KIO
// would first copy into a cache folder (archives, network places), where the WAV file would be
// lost to the user.
std::string DolphinServiceMenuPath() {
    return DataPath(std::filesystem::path("kio/servicemenus") / (std::string(kFileName) + ".desktop"));
}
std::string NemoActionPath() {
    return DataPath(std::filesystem::path("nemo/actions") / (std::string(kFileName) + ".nemo_action"));
}
std::string FileManagerActionPath() {
    return DataPath(std::filesystem::path("file-manager/actions") / (std::string(kFileName) + ".desktop"));
}
std::string NautilusScriptPath() {
    return DataPath(std::filesystem::path("nautilus/scripts") / LoadStringResource(IDS_SHELL_VERB));
}
// The application entry for audio/mpeg that earlier versions wrote: it made the program the
// files' double-click action as soon as the desktop rebuilt its caches.
std::string EarlierApplicationEntryPath() {
    return DataPath(std::filesystem::path("applications") / (std::string(kFileName) + ".desktop"));
}

// One word for a POSIX shell and for GLib's command-line parser alike, which Thunar, Nemo and
// the Nautilus script go through: single-quoted unless it is plainly safe.
std::string ShellWord(std::string_view word) {
    constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-";
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char ch : word) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

void WriteDolphinServiceMenu(const std::string& programPath) {
    WriteDesktopFile(DolphinServiceMenuPath(),
                     {{"Desktop Entry",
                       {{"Type", "Service"},
                        {"Name", LoadStringResource(IDS_SHELL_VERB)},
                        {"X-KDE-ServiceTypes", "KonqPopupMenu/Plugin"},
                        {"MimeType", kMimeType},
                        {"X-KDE-Protocols", "file"},
                        {"X-KDE-Priority", "TopLevel"},
                        {"Actions", "makeWavFile;"}}},
                      {"Desktop Action makeWavFile",
                       {{"Name", LoadStringResource(IDS_SHELL_VERB)},
                        {"Icon", kProgramId},
                        {"Exec", QuoteExecArgument(programPath) + " %F"}}}},
                     0755);
}

// Quote=single: Nemo puts each path in single quotes, which no character of a name can break.
void WriteNemoAction(const std::string& programPath) {
    WriteDesktopFile(NemoActionPath(), {{"Nemo Action",
                                         {{"Active", "true"},
                                          {"Name", LoadStringResource(IDS_SHELL_VERB)},
                                          {"Comment", kDescription},
                                          {"Exec", ShellWord(programPath) + " %F"},
                                          {"Icon-Name", kProgramId},
                                          {"Selection", "notnone"},
                                          {"Mimetypes", kMimeType},
                                          {"Quote", "single"}}}});
}

void WriteFileManagerAction(const std::string& programPath) {
    WriteDesktopFile(FileManagerActionPath(), {{"Desktop Entry",
                                                {{"Type", "Action"},
                                                 {"Name", LoadStringResource(IDS_SHELL_VERB)},
                                                 {"Tooltip", kDescription},
                                                 {"Icon", kProgramId},
                                                 {"Profiles", "mp3;"}}},
                                               {"X-Action-Profile mp3",
                                                {{"Name", "MP3 files"},
                                                 {"MimeTypes", kMimeType},
                                                 {"Schemes", "file;"},
                                                 {"SelectionCount", ">0"},
                                                 {"Exec", QuoteExecArgument(programPath) + " %F"}}}});
}

// Nautilus runs a script with the selected names as its arguments, from the folder shown, and
// lists it for every file: the script passes on only the local MP3 files and folders.
void WriteNautilusScript(const std::string& programPath) {
    const std::string script = "#!/bin/sh\n"
                               "# Hands the selected MP3 files and folders to Larkspur in one start.\n"
                               "for file do\n"
                               "    shift\n"
                               "    case $file in\n"
                               "    *.[mM][pP]3) [ -f \"$file\" ] && set -- \"$@\" \"$file\" ;;\n"
                               "    *) [ -d \"$file\" ] && set -- \"$@\" \"$file\" ;;\n"
                               "    esac\n"
                               "done\n"
                               "[ $# -gt 0 ] || exit 0\n"
                               "exec " +
                               ShellWord(programPath) + " \"$@\"\n";
    ReplaceFileWith(NautilusScriptPath(), script, 0755);
}

ThunarAction OurThunarAction(const std::string& programPath) {
    return {kThunarActionId,
            QString::fromUtf8(LoadStringResource(IDS_SHELL_VERB)),
            QString::fromUtf8(kDescription),
            QString::fromUtf8(kProgramId),
            QFile::decodeName(ShellWord(programPath).c_str()) + QStringLiteral(" %F"),
            QStringLiteral("*.mp3;*.MP3")};
}

} // namespace

void WriteFileManagerActions(const std::string& programPath) {
    RemoveFileIfPresent(EarlierApplicationEntryPath());
    // Entries that run nothing would only fail when chosen; the ones from an earlier start stay.
    if (programPath.empty()) {
        return;
    }
    WriteDolphinServiceMenu(programPath);
    WriteNemoAction(programPath);
    WriteFileManagerAction(programPath);
    WriteNautilusScript(programPath);
    AddThunarAction(OurThunarAction(programPath));
}

void RemoveFileManagerActions() {
    RemoveFileIfPresent(EarlierApplicationEntryPath());
    for (const std::string& path :
         {DolphinServiceMenuPath(), NemoActionPath(), FileManagerActionPath(), NautilusScriptPath()}) {
        RemoveFileIfPresent(path);
    }
    RemoveThunarAction(kThunarActionId);
}
