// The user's registry store where it cannot be written: a read-only folder or file system and a
// full disk still give the stored values, and refuse changes saying why; a store made on a nearly
// full disk is either complete or not there at all.
#include "platform/Registry.h"
#include "tests/support/InChild.h"
#include "tests/support/RegistryText.h"
#include "tests/support/ScopedXdgEnvironment.h"
#include "tests/support/TmpfsMount.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kSettingsKey[] = "Software\\Larkspur\\Larkspur";
constexpr uid_t kNobody = 65534;

// The program's own settings key, where these tests keep their values.
LONG SetSetting(const char* name, const std::string& text) {
    return SetText(HKEY_CURRENT_USER, kSettingsKey, name, text);
}

LONG QuerySetting(const char* name, std::string& text) {
    return QueryText(HKEY_CURRENT_USER, kSettingsKey, name, text);
}

// Leaves the store as the last program using it leaves it when it ends: closing the last
// connection moves the log into the file and removes the log files.
void CloseAsTheLastUser(const fs::path& store) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection, "SELECT count(*) FROM keys", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_close(connection), SQLITE_OK);
}

// Fills the file system that holds `folder` until `spare` bytes (rounded to pages) are left.
void FillLeaving(const fs::path& folder, std::size_t spare) {
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    static const char kPage[4096] = {};
    std::size_t written = 0;
    for (ssize_t count; (count = ::write(fd, kPage, sizeof kPage)) > 0;) {
        written += static_cast<std::size_t>(count);
    }
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(written > spare ? written - spare : 0)), 0);
    ::close(fd);
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

enum class Unwritable { ReadOnlyFolder, ReadOnlyFileSystem, FullDisk };

struct UnwritableCase {
    const char* name;
    Unwritable kind;
    const char* reason; // how the refusal ends
};

class UnwritableStore : public testing::TestWithParam<UnwritableCase> {
protected:
    void SetUp() override {
        fs::create_directories(m_folder);
        if (GetParam().kind == Unwritable::ReadOnlyFolder) {
            // Root may write anything, so the store belongs to nobody and is used as nobody.
            if (geteuid() == 0) {
                m_user = kNobody;
                fs::permissions(m_environment.Root(), fs::perms(0755));
                for (const fs::path& path : {m_environment.ConfigHome(), m_folder}) {
                    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
                }
            }
            return;
        }
        m_mount.emplace(m_folder.string(), "size=1m");
        if (!m_mount->Mounted()) {
            GTEST_SKIP() << m_mount->Why();
        }
        if (geteuid() == 0) {
            ::chmod(m_folder.c_str(), 0700);
        }
    }

    void MakeUnwritable() {
        switch (GetParam().kind) {
        case Unwritable::ReadOnlyFolder:
            fs::permissions(m_folder, fs::perms(0555));
            break;
        case Unwritable::ReadOnlyFileSystem:
            ASSERT_EQ(::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
            break;
        case Unwritable::FullDisk:
            FillLeaving(m_folder, 0);
            break;
        }
    }

    void MakeWritable() {
        switch (GetParam().kind) {
        case Unwritable::ReadOnlyFolder:
            fs::permissions(m_folder, fs::perms(0700));
            break;
        case Unwritable::ReadOnlyFileSystem:
            ASSERT_EQ(::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0);
            break;
        case Unwritable::FullDisk:
            fs::remove(m_folder / "filler");
            break;
        }
    }

    ScopedXdgEnvironment m_environment;
    fs::path m_folder = m_environment.UserRegistry().parent_path();
    std::optional<TmpfsMount> m_mount;
    std::optional<uid_t> m_user;
};

TEST_P(UnwritableStore, IsStillReadAndRefusesChangesSayingWhy) {
    ASSERT_EQ(InChild([] { return SetSetting("sWavLoc", "/music/wav") == ERROR_SUCCESS ? 0 : 1; }, m_user),
              0);
    CloseAsTheLastUser(m_environment.UserRegistry());
    // A store in write-ahead-log mode that nobody has open has no log files beside it.
    ASSERT_EQ(Names(m_folder), std::set<std::string>{"registry.sqlite3"});
    MakeUnwritable();

    const std::string reason = GetParam().reason;
    const int status = InChild(
        [&reason] {
            std::string text;
            if (QuerySetting("sWavLoc", text) != ERROR_SUCCESS || text != "/music/wav") {
                return 1;
            }
            if (SetSetting("sWavLoc", "/elsewhere") == ERROR_SUCCESS ||
                SetSetting("New", "x") == ERROR_SUCCESS) {
                return 2;
            }
            const std::string refusal = RegistryWriteRefusal(HKEY_CURRENT_USER);
            if (refusal.find("registry.sqlite3: ") == std::string::npos || !refusal.ends_with(reason)) {
                return 3;
            }
            return QuerySetting("sWavLoc", text) == ERROR_SUCCESS && text == "/music/wav" ? 0 : 4;
        },
        m_user);
    MakeWritable();
    EXPECT_EQ(status, 0) << "1: not read, 2: a change was reported as saved, 3: no reason, 4: lost";

    // Writable again, the same store takes changes: it was neither damaged nor replaced.
    EXPECT_EQ(InChild(
                  [] {
                      std::string text;
                      return SetSetting("New", "x") == ERROR_SUCCESS &&
                                     QuerySetting("sWavLoc", text) == ERROR_SUCCESS && text == "/music/wav" &&
                                     RegistryWriteRefusal(HKEY_CURRENT_USER).empty()
                                 ? 0
                                 : 1;
                  },
                  m_user),
              0);
    std::set<std::string> names = Names(m_folder);
    EXPECT_FALSE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.find(".broken-") != std::string::npos;
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableStore,
    testing::Values(UnwritableCase{"ReadOnlyFolder", Unwritable::ReadOnlyFolder, "Permission denied"},
                    UnwritableCase{"ReadOnlyFileSystem", Unwritable::ReadOnlyFileSystem,
                                   "Read-only file system"},
                    UnwritableCase{"FullDisk", Unwritable::FullDisk, "No space left on device"}),
    [](const testing::TestParamInfo<UnwritableCase>& param) { return std::string(param.param.name); });

// Every amount of free space from none to plenty: the first change either makes a complete store
// or leaves nothing behind, neither a half-made file nor a log, a temporary file or a folder.
TEST(RegistryStoreCreation, OnANearlyFullDiskGivesACompleteStoreOrNothing) {
    ScopedXdgEnvironment environment;
    const fs::path config = environment.ConfigHome();
    TmpfsMount mount(config.string(), "size=256k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << mount.Why();
    }
    const fs::path folder = config / "larkspur";
    int failures = 0;
    int successes = 0;
    for (std::size_t spare = 0; spare <= 96 * 1024; spare += 4096) {
        SCOPED_TRACE("free bytes: " + std::to_string(spare));
        fs::remove_all(folder);
        FillLeaving(config, spare);
        const bool saved =
            InChild([] { return SetSetting("sWavLoc", "/music/wav") == ERROR_SUCCESS ? 0 : 1; }) == 0;
        fs::remove(config / "filler");
        if (!fs::exists(folder / "registry.sqlite3")) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(Names(config), std::set<std::string>{}) << "left behind by a failed creation";
            ++failures;
            continue;
        }
        // The store there is whole: it reads, and it takes the change that may have failed.
        EXPECT_EQ(InChild([saved] {
                      std::string text;
                      const LONG read = QuerySetting("sWavLoc", text);
                      if (saved ? read != ERROR_SUCCESS || text != "/music/wav"
                                : read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND) {
                          return 1;
                      }
                      return SetSetting("sWavLoc", "/music/wav") == ERROR_SUCCESS ? 0 : 2;
                  }),
                  0);
        for (const std::string& name : Names(folder)) {
            EXPECT_TRUE(name.starts_with("registry.sqlite3") && name.find(".new-") == std::string::npos &&
                        name.find(".broken-") == std::string::npos)
                << name;
        }
        ++(saved ? successes : failures);
    }
    EXPECT_GT(failures, 0) << "the disk was never too full";
    EXPECT_GT(successes, 0) << "the disk was never free enough";
}

} // namespace
