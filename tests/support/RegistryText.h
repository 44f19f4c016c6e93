// Keys and text values (REG_SZ) looked at through the registry calls, as the program's settings are.
#pragma once

#include "platform/Registry.h"

#include <string>

// Creates the key `path` below `root` when it is missing and sets its value `name` to `text`.
LONG SetText(HKEY root, const char* path, const char* name, const std::string& text);
// Whether the key `path` below `root` exists and can be opened for reading.
bool KeyExists(HKEY root, const char* path);
// The value `name` of the key `path` below `root`, read into `text` (at most 255 bytes).
LONG QueryText(HKEY root, const char* path, const char* name, std::string& text);
