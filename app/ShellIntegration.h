// The program's place in the desktop: the "Make WAV File..." verb for MP3 files, in the registry's
// file classes and in the context menus of the file managers.
#pragma once

#include <string>

// The verb key under HKEY_CLASSES_ROOT: the MP3 file class (the default value of ".mp3", or
// ".mp3" itself) followed by "\Shell\Larkspur".
std::string ShellVerbKey();

// Writes the verb for the program at `programPath`: the registry keys and the file managers' entries.
void RegisterShellVerb(const std::string& programPath);
// Removes the verb under the current MP3 file class, and the file managers' entries.
void UnregisterShellVerb();
