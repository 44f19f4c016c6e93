// The per-user base folders of the XDG Base Directory rules.
#pragma once

#include <filesystem>
#include <vector>

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not an absolute path.
std::filesystem::path XdgConfigHome();
// $XDG_DATA_HOME, or ~/.local/share likewise.
std::filesystem::path XdgDataHome();
// $XDG_CONFIG_DIRS, the system's configuration folders in the order of preference, or /etc/xdg
// when it is unset or names no absolute path.
std::vector<std::filesystem::path> XdgConfigDirs();
