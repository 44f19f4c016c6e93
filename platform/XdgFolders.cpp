/*
 * Resolves the XDG base folders from the environment, and falls back to folders below the home
 * folder. The home folder comes from $HOME when it is absolute, else from the password database,
 * else it is the root folder. Any variable is taken only when its value is absolute.
 */
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    // With neither source, XdgConfigHome becomes /.config.
    return "/";
}

std::filesystem::path BaseFolder(const char* variable, const char* fallbackBelowHome) {
    // The rules say a relative value is invalid and must be ignored.
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    return HomeFolder() / fallbackBelowHome;
}

} // namespace

std::filesystem::path XdgConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path XdgDataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

std::vector<std::filesystem::path> XdgConfigDirs() {
    std::vector<std::filesystem::path> folders;
    if (const char* value = std::getenv("XDG_CONFIG_DIRS"); value != nullptr) {
        std::istringstream list(value);
        // Splitting on ':' gives an empty piece for '::'; the check below drops it with the
        // relative ones, so "rel::/etc/a" gives just /etc/a.
        for (std::string folder; std::getline(list, folder, ':');) {
            if (!folder.empty() && folder.front() == '/') {
                folders.emplace_back(folder);
            }
        }
    }
    if (folders.empty()) {
        folders.emplace_back("/etc/xdg");
    }
    return folders;
}
