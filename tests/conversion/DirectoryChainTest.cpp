/*
 * Tests CreateDirectoryChain, which makes each folder of a path from the top down. The first two
 * tests pass a maker function that records each folder or returns a chosen errno, so the order of
 * calls and the rule for the result can be checked without touching the disk. The last test makes
 * real folders and checks the umask, an existing folder, and a file in the way.
 */
#include "conversion/DirectoryChain.h"

#include "tests/support/TempFolder.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// calls lists, in order, every prefix the maker must receive. A trailing slash adds no extra call,
// doubled slashes are kept as written, and "/" or "" make no call at all.
struct ChainCase {
    const char* path;
    std::vector<std::string> calls;
};

TEST(DirectoryChain, CreatesEachFolderFromTheTopDown) {
    const std::array cases{
        ChainCase{"/srv/wav/out", {"/srv", "/srv/wav", "/srv/wav/out"}},
        ChainCase{"/srv/wav/", {"/srv", "/srv/wav"}},
        ChainCase{"wav/out", {"wav", "wav/out"}},
        ChainCase{"//srv//wav", {"//srv", "//srv//wav"}},
        ChainCase{"/", {}},
        ChainCase{"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> calls;
        // The maker returns 0 for every folder, so every level counts as made and the result is
        // TRUE.
        EXPECT_EQ(CreateDirectoryChain(c.path,
                                       [&](const std::string& folder) {
                                           calls.push_back(folder);
                                           return 0;
                                       }),
                  TRUE);
        EXPECT_EQ(calls, c.calls);
    }
}

// The result is decided by the last folder whose maker call returned nonzero: EEXIST there gives
// TRUE and any other errno gives FALSE. A later 0 does not reset it, and folders missing from the
// map return 0.
TEST(DirectoryChain, ResultFollowsTheLastFailure) {
    struct ResultCase {
        std::map<std::string, int> errors;
        BOOL expected;
    };
    const std::array cases{
        ResultCase{{{"/a", EEXIST}, {"/a/b", EEXIST}}, TRUE},
        ResultCase{{{"/a", EEXIST}, {"/a/b", EACCES}}, FALSE},
        // A folder that cannot be made is forgiven when a later one already exists.
        ResultCase{{{"/a", EACCES}, {"/a/b", EEXIST}}, TRUE},
        // A later success does not forgive an earlier failure.
        ResultCase{{{"/a", ENOENT}}, FALSE},
    };
    for (const auto& c : cases) {
        const auto maker = [&](const std::string& folder) {
            const auto found = c.errors.find(folder);
            return found == c.errors.end() ? 0 : found->second;
        };
        EXPECT_EQ(CreateDirectoryChain("/a/b", maker), c.expected);
    }
}

TEST(DirectoryChain, MakesRealFoldersWithTheUmaskApplied) {
    const TempFolder temp;
    const std::string target = temp / "one/two/three";
    // umask 027 clears group write and every bit for others, and the check expects 0750, which is
    // 0777 with that mask applied. The old mask is restored at once so other tests see the usual
    // one.
    const mode_t previous = umask(027);
    EXPECT_EQ(CreateDirectoryChain(target.c_str()), TRUE);
    umask(previous);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);

    EXPECT_EQ(CreateDirectoryChain(target.c_str()), TRUE) << "an existing folder is success";

    const std::string blocked = temp / "file";
    std::FILE* file = std::fopen(blocked.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Making temp/file reports EEXIST, but file/below then fails with ENOTDIR, and that last
    // failure makes the result FALSE.
    EXPECT_EQ(CreateDirectoryChain((blocked + "/below").c_str()), FALSE);
}

} // namespace
