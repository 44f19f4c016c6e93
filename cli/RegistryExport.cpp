/*
 * Writes registry values and whole keys in the registry editor's text format. ExportKey opens a
 * key, reads all of its values and sub-key names, and closes it. It then writes the key's section
 * and recurses into each sub-key. ExportValueLine gives each value a quoted, dword: or hex form
 * through ExportData. When reading fails, ExportKey returns the error, and any sections written
 * before that stay in the stream.
 */
#include "cli/RegistryExport.h"

#include "cli/RegistryValueText.h"

#include <cstdio>
#include <vector>

namespace {

// Puts a backslash before each backslash and double quote, so a\b"c becomes "a\\b\"c".
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '\\' || ch == '"') {
            quoted += '\\';
        }
        quoted += ch;
    }
    return quoted + '"';
}

// A text that the quoted form can carry: one NUL at its end and no line breaks.
bool IsPlainText(const std::vector<BYTE>& data) {
    // "ab" followed by one NUL is plain text. Data without a final NUL, or with a NUL or line
    // break inside, falls through to the hex(type) form.
    if (data.empty() || data.back() != 0) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0 || data[i] == '\n' || data[i] == '\r') {
            return false;
        }
    }
    return true;
}

std::string ExportData(const RegistryValue& value) {
    if (value.type == REG_SZ && IsPlainText(value.data)) {
        // The final NUL is dropped before quoting.
        return Quoted(std::string(value.data.begin(), value.data.end() - 1));
    }
    // The four bytes are read little-endian: 2a 00 00 00 gives dword:0000002a.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x",
                      static_cast<unsigned>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                            static_cast<unsigned>(value.data[3]) << 24));
        return text;
    }
    if (value.type == REG_BINARY) {
        return "hex:" + HexBytes(value.data, ',');
    }
    // This branch also covers REG_SZ data that is not plain and DWORD data whose size is not 4.
    // The type number is written in hex, for example hex(2): for REG_EXPAND_SZ.
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
    return prefix + HexBytes(value.data, ',');
}

} // namespace

std::string ExportValueLine(const RegistryValue& value) {
    return (value.name.empty() ? "@" : Quoted(value.name)) + "=" + ExportData(value);
}

LONG ExportKey(const RegistryKeyName& key, std::ostream& out) {
    HKEY handle = nullptr;
    LONG result = RegOpenKeyExA(key.root, key.path.c_str(), 0, KEY_READ, &handle);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    std::vector<RegistryValue> values;
    std::vector<std::string> subKeys;
    result = ListValues(handle, values);
    if (result == ERROR_SUCCESS) {
        result = ListSubKeys(handle, subKeys);
    }
    // The handle is closed before the recursion, so open handles do not build up with the depth of
    // the tree.
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    out << '[' << key.FullName() << "]\n";
    for (const RegistryValue& value : values) {
        out << ExportValueLine(value) << '\n';
    }
    out << '\n';
    for (const std::string& subKey : subKeys) {
        RegistryKeyName child = key;
        // Below a root with an empty path, the child's path is just the sub-key name.
        child.path = key.path.empty() ? subKey : key.path + '\\' + subKey;
        // A sub-key deleted by another process since it was listed is simply not there.
        result = ExportKey(child, out);
        // Any other failure in a sub-key stops the whole export.
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
            return result;
        }
    }
    return ERROR_SUCCESS;
}
