/*
 * Checks AppSettings against the registry calls it uses and against the autostart entry file. Each
 * test builds settings, calls LoadSettings or SaveSettings, then reads the store back through the
 * fixture's Store and Stored helpers or through RegQueryValueExA. The fixture's
 * ScopedXdgEnvironment member lives for the whole of each test, and one test changes a variable
 * through it. Loads are judged by the fields they set and saves by what they leave stored,
 * including values of the wrong type, overlong folders and a store that cannot be made.
 */
#include "settings/AppSettings.h"

#include "platform/DesktopEntry.h"
#include "platform/Registry.h"
#include "settings/AutostartEntry.h"
#include "tests/support/FileContents.h"
#include "tests/support/RegistryText.h"
#include "tests/support/ScopedXdgEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// The key under HKEY_CURRENT_USER that LoadSettings creates and SaveSettings fills, with values
// named after the fields.
constexpr const char* kSettingsKey = "Software\\Larkspur\\Larkspur";
// The Run key, checked under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE for a value named
// "Larkspur".
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class AppSettingsTest : public testing::Test {
protected:
    // The size counts the terminating NUL, so "1" is stored as two bytes. An ASSERT_EQ in a void
    // helper returns only from the helper, so the calling test goes on after a failed store.
    static void Store(HKEY root, const char* path, const char* name, DWORD type, const std::string& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The stored text, or "<missing>".
    static std::string Stored(HKEY root, const char* path, const char* name) {
        // Reads into a 4096-byte buffer and keeps the text up to the first NUL. A missing key, a
        // missing value or any other failed query all give "<missing>".
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return "<missing>";
        }
        std::string data(4096, '\0');
        DWORD size = static_cast<DWORD>(data.size());
        const LONG result =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? std::string(data.c_str()) : "<missing>";
    }

    ScopedXdgEnvironment environment_;
};

// One load leaves the key in the store with no values, and the fields keep their constructor
// defaults. RunAtStartup is TRUE, yet a load neither writes the Run value nor makes the autostart
// file.
TEST_F(AppSettingsTest, FirstLoadCreatesTheEmptyKeyAndKeepsTheDefaults) {
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));
    EXPECT_EQ(settings.iWavLoc, 0);
    EXPECT_EQ(settings.sWavLoc, "");
    EXPECT_EQ(settings.RunAtStartup, TRUE);
    EXPECT_EQ(settings.Async, TRUE);
    EXPECT_EQ(settings.Priority, 2);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kRunKey, "Larkspur"), "<missing>");
    EXPECT_FALSE(std::filesystem::exists(AutostartEntryPath()));
}

TEST_F(AppSettingsTest, SavedValuesLoadBackAndNegativeNumbersTravelAsUnsigned) {
    AppSettings saved;
    saved.iWavLoc = -1;
    saved.sWavLoc = "/home/user/Wav";
    saved.RunAtStartup = FALSE;
    saved.Async = FALSE;
    saved.Priority = 4;
    saved.SaveSettings();
    // -1 is stored as "4294967295", which is 2^32 - 1, its 32-bit unsigned reading; loading turns
    // that text back into -1.
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kSettingsKey, "iWavLoc"), "4294967295");

    AppSettings loaded;
    loaded.LoadSettings();
    EXPECT_EQ(loaded.iWavLoc, -1);
    EXPECT_EQ(loaded.sWavLoc, "/home/user/Wav");
    EXPECT_EQ(loaded.RunAtStartup, FALSE);
    EXPECT_EQ(loaded.Async, FALSE);
    EXPECT_EQ(loaded.Priority, 4);
}

// One case: the text stored as "Priority", the Priority field that loading it gives, and what
// MapPriority returns for it.
struct PriorityCase {
    const char* stored;
    int priority;
    int threadPriority;
};

// Names each case in gtest's output by its stored text rather than by the struct's bytes.
void PrintTo(const PriorityCase& c, std::ostream* out) {
    *out << "Priority \"" << c.stored << '"';
}

class AppSettingsPriority : public AppSettingsTest, public testing::WithParamInterface<PriorityCase> {};

TEST_P(AppSettingsPriority, MapsStoredPriorityToAThreadPriority) {
    Store(HKEY_CURRENT_USER, kSettingsKey, "Priority", REG_SZ, GetParam().stored);
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_EQ(settings.Priority, GetParam().priority);
    EXPECT_EQ(settings.MapPriority(), GetParam().threadPriority);
}

// Stored 0 to 4 map to thread priorities -2 to 2, that is Priority minus 2. Stored 5, 7 and
// "4294967295" (which loads as -1) all map to 0.
INSTANTIATE_TEST_SUITE_P(Values, AppSettingsPriority,
                         testing::Values(PriorityCase{"0", 0, -2}, PriorityCase{"1", 1, -1},
                                         PriorityCase{"2", 2, 0}, PriorityCase{"3", 3, 1},
                                         PriorityCase{"4", 4, 2}, PriorityCase{"5", 5, 0},
                                         PriorityCase{"7", 7, 0}, PriorityCase{"4294967295", -1, 0}));

TEST_F(AppSettingsTest, ValuesOfTheWrongTypeAreLeftOrUsedOnceAsTheSettingSays) {
    const DWORD zero = 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Async is written as a REG_DWORD holding 0 directly, because Store only takes string data.
    ASSERT_EQ(RegSetValueExA(key, "Async", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Store(HKEY_CURRENT_USER, kSettingsKey, "sWavLoc", REG_EXPAND_SZ, "/expand/me");

    AppSettings settings;
    settings.LoadSettings();
    EXPECT_EQ(settings.Async, TRUE) << "a REG_DWORD is not read";
    EXPECT_EQ(settings.sWavLoc, "/expand/me") << "a REG_EXPAND_SZ folder is used once";
    // A query with no buffer asks only for the size, so these two calls just test whether each
    // value is still there. The REG_DWORD is left in place, and the REG_EXPAND_SZ folder is gone
    // after the load.
    DWORD size = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Async", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "sWavLoc", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    settings.LoadSettings();
    EXPECT_EQ(settings.sWavLoc, "/expand/me") << "once removed, the field keeps the last value loaded";
}

TEST_F(AppSettingsTest, LongFoldersSurviveTheNextStartUpToWhatASaveStores) {
    AppSettings saved;
    saved.iWavLoc = 1;
    // A folder of 600 characters in all, which must load back whole.
    saved.sWavLoc = "/" + std::string(599, 'f');
    saved.SaveSettings();
    AppSettings restarted;
    restarted.LoadSettings();
    EXPECT_EQ(restarted.sWavLoc, saved.sWavLoc);

    // A 2000-character folder is stored cut to its first 1023 characters, and the next load gives
    // exactly those 1023.
    saved.sWavLoc = "/" + std::string(1999, 'g');
    saved.SaveSettings();
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kSettingsKey, "sWavLoc").size(), 1023U);
    restarted.LoadSettings();
    EXPECT_EQ(restarted.sWavLoc, saved.sWavLoc.substr(0, 1023));
}

// LoadSettings reads the store on every call, so values written between two loads on the same
// object show up after the second.
TEST_F(AppSettingsTest, AnEditOfTheStoreTakesEffectWithTheNextLoad) {
    AppSettings settings;
    settings.LoadSettings();
    Store(HKEY_CURRENT_USER, kSettingsKey, "iWavLoc", REG_SZ, "1");
    Store(HKEY_CURRENT_USER, kSettingsKey, "sWavLoc", REG_SZ, "/edited");
    settings.LoadSettings();
    EXPECT_EQ(settings.iWavLoc, 1);
    EXPECT_EQ(settings.sWavLoc, "/edited");
}

TEST_F(AppSettingsTest, AStoreThatCannotBeMadeChangesNoField) {
    // /dev/null is not a folder, so nothing can be made under this config home. The load then
    // leaves every field as set, even a Priority of 9.
    environment_.Set("XDG_CONFIG_HOME", "/dev/null/config");
    AppSettings settings;
    settings.iWavLoc = 3;
    settings.Priority = 9;
    settings.LoadSettings();
    EXPECT_EQ(settings.iWavLoc, 3);
    EXPECT_EQ(settings.Priority, 9);
}

TEST_F(AppSettingsTest, RunAtStartupWritesAndRemovesTheRunValueAndTheAutostartEntry) {
    // The path of the running test program, which SaveSettings is expected to put in both the Run
    // value and the Exec line.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // A machine-wide value at an old path. Saving with RunAtStartup on must leave it alone, and
    // saving with it off must remove it.
    Store(HKEY_LOCAL_MACHINE, kRunKey, "Larkspur", REG_SZ, "/old/place -startup");

    AppSettings settings;
    settings.RunAtStartup = TRUE;
    settings.SaveSettings();
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kRunKey, "Larkspur"), program + " -startup");
    const std::string entry = ReadFileContents(AutostartEntryPath());
    // The Exec line quotes the program path the way QuoteExecArgument does, while the Run value
    // holds it unquoted.
    EXPECT_NE(entry.find("\nExec=" + QuoteExecArgument(program) + " -startup\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << entry;
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, kRunKey, "Larkspur"), "/old/place -startup")
        << "written per user only";

    // Turning it off removes the per-user value, the machine-wide one and the autostart file.
    settings.RunAtStartup = FALSE;
    settings.SaveSettings();
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kRunKey, "Larkspur"), "<missing>");
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, kRunKey, "Larkspur"), "<missing>");
    EXPECT_FALSE(std::filesystem::exists(AutostartEntryPath()));
    settings.SaveSettings(); // nothing left to remove is no failure
    EXPECT_FALSE(std::filesystem::exists(AutostartEntryPath()));
}

} // namespace
