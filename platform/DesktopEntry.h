// Files in the freedesktop.org Desktop Entry format: the program's launchers and the entries
// that file managers read. Written whole to a temporary file and renamed into place, so a reader
// never sees half a file.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

// One group of a desktop file: its header and its keys, in the order they are written.
struct DesktopFileGroup {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

// An application entry, as the launchers and the autostart folder hold them.
struct DesktopEntry {
    std::string name;
    std::string comment;
    // A complete command line: the program quoted with QuoteExecArgument, then its arguments
    // and field codes such as %F.
    std::string exec;
    std::string icon;
    // Marks an entry of the autostart folder as enabled (X-GNOME-Autostart-enabled).
    bool autostartEnabled = false;
};

// One argument of an Exec line: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes, and '%' doubled so it is never taken for a field code.
std::string QuoteExecArgument(std::string_view argument);

// The text of the file, with every value escaped as the format's strings require.
std::string FormatDesktopFile(const std::vector<DesktopFileGroup>& groups);
std::string FormatDesktopEntry(const DesktopEntry& entry);

// Writes the file to `path` (creating its folder) with the permissions `mode`, replacing any file
// there in one step. FALSE when it could not be written; then nothing at `path` has changed.
bool WriteDesktopFile(const std::string& path, const std::vector<DesktopFileGroup>& groups,
                      mode_t mode = 0644);
bool WriteDesktopEntry(const std::string& path, const DesktopEntry& entry);

// Removes the entry; TRUE also when there was none.
bool RemoveDesktopEntry(const std::string& path);
