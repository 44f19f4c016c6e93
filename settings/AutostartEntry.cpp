/*
 * Builds the XDG autostart entry for the program and writes or removes it through the
 * desktop-entry helpers. The path is worked out again on each call, so a changed $XDG_CONFIG_HOME
 * takes effect at once.
 */
#include "settings/AutostartEntry.h"

#include "platform/DesktopEntry.h"
#include "platform/XdgFolders.h"

std::string AutostartEntryPath() {
    return (XdgConfigHome() / "autostart" / "larkspur.desktop").string();
}

bool WriteAutostartEntry(const std::string& programPath) {
    DesktopEntry entry;
    entry.name = "Larkspur";
    entry.comment = "Convert MP3 files into WAV files from the notification area";
    entry.exec = QuoteExecArgument(programPath) + " -startup";
    entry.icon = "larkspur";
    entry.autostartEnabled = true;
    return WriteDesktopEntry(AutostartEntryPath(), entry);
}

bool RemoveAutostartEntry() {
    return RemoveDesktopEntry(AutostartEntryPath());
}
