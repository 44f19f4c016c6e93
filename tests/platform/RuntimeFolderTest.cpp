/*
 * Checks that RuntimeFolder makes a "larkspur" folder with mode 0700 inside the runtime folder of
 * the ScopedXdgEnvironment, and that RuntimePath joins a name onto it. An existing entry in that
 * place is refused, and both functions give empty strings, when any group or other bit is set,
 * when it is a symbolic link or a file, or when another user owns it.
 */
#include "platform/RuntimeFolder.h"

#include "tests/support/ScopedXdgEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat looks at a link itself rather than at what it points to; the mask keeps the permission and
// special bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(RuntimeFolder, IsMadePrivateInsideTheDesktopsRuntimeFolder) {
    ScopedXdgEnvironment environment;
    std::string folder = RuntimeFolder();
    EXPECT_EQ(folder, (environment.RuntimeDir() / "larkspur").string());
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(RuntimePath("x"), folder + "/x");
}

class RuntimeFolderMode : public testing::TestWithParam<std::pair<mode_t, bool>> {};

TEST_P(RuntimeFolderMode, AnExistingFolderIsUsedOnlyWhenNobodyElseHasAccess) {
    ScopedXdgEnvironment environment;
    std::string folder = (environment.RuntimeDir() / "larkspur").string();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), GetParam().first), 0);
    EXPECT_EQ(RuntimeFolder().empty(), !GetParam().second);
    EXPECT_EQ(RuntimePath("x").empty(), !GetParam().second);
}

// Each pair is a mode and whether the folder is accepted; 0701 shows that even one execute bit for
// others is refused.
INSTANTIATE_TEST_SUITE_P(Modes, RuntimeFolderMode,
                         testing::Values(std::pair<mode_t, bool>{0700, true},
                                         std::pair<mode_t, bool>{0750, false},
                                         std::pair<mode_t, bool>{0701, false},
                                         std::pair<mode_t, bool>{0777, false}));

TEST(RuntimeFolder, ASymbolicLinkOrAFileInItsPlaceIsRefused) {
    ScopedXdgEnvironment environment;
    std::string folder = (environment.RuntimeDir() / "larkspur").string();
    std::filesystem::create_directory(environment.Root() / "elsewhere");
    std::filesystem::permissions(environment.Root() / "elsewhere", std::filesystem::perms::owner_all);
    // The link points at a folder of mode 0700, so the refusal comes from the link itself.
    std::filesystem::create_directory_symlink(environment.Root() / "elsewhere", folder);
    EXPECT_EQ(RuntimeFolder(), "");
    std::filesystem::remove(folder);
    { std::ofstream(folder) << "not a folder"; }
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST(RuntimeFolder, AFolderOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder to another user";
    }
    ScopedXdgEnvironment environment;
    std::string folder = (environment.RuntimeDir() / "larkspur").string();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Changing the owner to another uid and gid needs root, hence the skip above.
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(RuntimeFolder(), "");
}

} // namespace
