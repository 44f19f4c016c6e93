/*
 * Thin helpers over the ANSI registry calls: each opens a key, does one operation, closes it and
 * hands back the call's result code.
 */
#include "tests/support/RegistryText.h"

LONG SetText(HKEY root, const char* path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        // The size counts the terminating null, so "abc" is written as 4 bytes.
        result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }
    return result;
}

bool KeyExists(HKEY root, const char* path) {
    HKEY key = nullptr;
    const bool exists = RegOpenKeyExA(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return exists;
}

LONG QueryText(HKEY root, const char* path, const char* name, std::string& text) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
    if (result == ERROR_SUCCESS) {
        char buffer[256] = {};
        // The buffer starts zeroed and one byte is held back, so the text stays null-terminated
        // even when the value fills all 255 bytes.
        DWORD size = sizeof buffer - 1;
        result = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
        text = buffer;
        RegCloseKey(key);
    }
    return result;
}
