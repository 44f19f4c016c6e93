/*
 * Registers the "Make WAV File..." verb for MP3 files under HKEY_CLASSES_ROOT, and writes or
 * removes the file managers' entries alongside it. The verb key is worked out on each call from
 * the class that ".mp3" names at that moment. So unregistering deletes the key under the current
 * class.
 */
#include "app/ShellIntegration.h"

#include "app/FileManagerActions.h"
#include "res/StringTable.h"
#include "res/resource.h"
#include "util/RegistryKey.h"

namespace {

constexpr char kMp3Class[] = ".mp3";
constexpr char kVerbSubKey[] = "\\Shell\\Larkspur";
constexpr char kCommandSubKey[] = "\\Command";
constexpr DWORD kClassNameSize = 512;

void WriteDefaultValue(const std::string& subKey, const std::string& value) {
    CRegistryKey key;
    if (key.Create(HKEY_CLASSES_ROOT, subKey.c_str())) {
        key.WriteString("", value.c_str());
    }
    key.Close();
}

} // namespace

std::string ShellVerbKey() {
    // Zero-filled, so when ".mp3" cannot be opened or has no default value the name stays empty
    // and ".mp3" itself is used.
    char className[kClassNameSize + 1] = {};
    CRegistryKey key;
    if (key.Open(HKEY_CLASSES_ROOT, kMp3Class)) {
        key.ReadString("", className, kClassNameSize);
    }
    key.Close();
    // For example, a default value of mp3file gives mp3file\Shell\Larkspur; an empty one gives
    // .mp3\Shell\Larkspur.
    return std::string(className[0] != '\0' ? className : kMp3Class) + kVerbSubKey;
}

void RegisterShellVerb(const std::string& programPath) {
    std::string verbKey = ShellVerbKey();
    WriteDefaultValue(verbKey, LoadStringResource(IDS_SHELL_VERB));
    // The program path and %1 are each quoted, so spaces in either still make a single argument.
    WriteDefaultValue(verbKey + kCommandSubKey, "\"" + programPath + "\" \"%1\"");

    WriteFileManagerActions(programPath);
}

void UnregisterShellVerb() {
    CRegistryKey key;
    key.DeleteKeyTree(HKEY_CLASSES_ROOT, ShellVerbKey().c_str());
    key.Close();
    RemoveFileManagerActions();
}
