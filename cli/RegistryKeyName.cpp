/*
 * Matches the root part of a key name, in any case, to its handle and long name, and keeps the
 * text after the first backslash as the path.
 */
#include "cli/RegistryKeyName.h"

#include <strings.h>

namespace {

struct Root {
    const char* shortName;
    const char* longName;
    HKEY key;
};

const Root* FindRoot(std::string_view name) {
    // Each root can be matched by either its short or its long name.
    static const Root kRoots[] = {{"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                                  {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                                  {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
    const std::string text(name);
    for (const Root& root : kRoots) {
        if (strcasecmp(text.c_str(), root.shortName) == 0 || strcasecmp(text.c_str(), root.longName) == 0) {
            return &root;
        }
    }
    return nullptr;
}

} // namespace

std::optional<RegistryKeyName> ParseRegistryKeyName(std::string_view text) {
    // The root name is ASCII, so the first '\' always ends it.
    const std::size_t separator = text.find('\\');
    // With no backslash, substr(0, npos) is the whole text, so "hkcu" names the root with an empty
    // path.
    const Root* root = FindRoot(text.substr(0, separator));
    if (root == nullptr) {
        return std::nullopt;
    }
    // rootName is set to the long name even when the text used the short one.
    RegistryKeyName name{root->key, root->longName, {}};
    if (separator != std::string_view::npos) {
        name.path = text.substr(separator + 1);
    }
    return name;
}

// Only indexes 0 and 1 give a root; Export stops at the first index that gives nothing.
std::optional<RegistryKeyName> StoredRoot(int index) {
    constexpr const char* kStoredRoots[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
    if (index < 0 || index >= 2) {
        return std::nullopt;
    }
    return ParseRegistryKeyName(kStoredRoots[index]);
}
