/*
 * Tests the folder walk that turns a given path into the MP3 sources to convert, each paired with
 * the subfolder path its output keeps below the WAV folder. MakeEntry builds a tree in a temporary
 * folder from short text lines. Each FolderWalkTree case runs FindMp3Files over that tree and
 * compares every found path and subfolder, relative to the temporary folder, in the order
 * returned. Further tests cover IsFolder on links, SourcesForGivenPath for folders, files and
 * missing names, WavFolderKeepingStructure, and the ordering NaturalLess defines.
 */
#include "conversion/FolderWalk.h"

#include "conversion/NaturalOrder.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One line of a tree: "a/b.mp3" a file, "a/b/" a folder, "a/link -> target" a symbolic link.
void MakeEntry(const fs::path& root, const std::string& line) {
    // The link target after " -> " is used exactly as written, so a relative target such as
    // ../Other resolves from the link's own folder.
    const std::size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) {
        const fs::path link = root / line.substr(0, arrow);
        fs::create_directories(link.parent_path());
        fs::create_symlink(line.substr(arrow + 4), link);
    } else if (line.ends_with('/')) {
        fs::create_directories(root / line);
    } else {
        fs::create_directories((root / line).parent_path());
        // Each file gets one byte, so none is empty; parent folders are made first because the
        // line may name a file deep in a tree that does not exist yet.
        std::ofstream(root / line) << "x";
    }
}

// given is joined to the temporary folder with one '/' and may carry '.', '..' or a trailing slash
// as written. expected holds "relative path | subfolder" strings in exactly the order FindMp3Files
// returns them, so each case also fixes the sort order.
struct TreeCase {
    const char* name;
    std::vector<std::string> tree;
    const char* given; // below the temporary folder
    // "path below the temporary folder | subfolder", in the order found
    std::vector<std::string> expected;
};

// Lets gtest name a failing case by its name instead of printing the struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const TreeCase& c) {
    return out << c.name;
}

class FolderWalkTree : public testing::TestWithParam<TreeCase> {};

TEST_P(FolderWalkTree, FindsTheMp3FilesInOrder) {
    const TreeCase& c = GetParam();
    TempFolder temp;
    for (const std::string& line : c.tree) {
        MakeEntry(temp.Path(), line);
    }
    // prefix ends in '/', so stripping it leaves a path relative to the temporary folder; the
    // assertion fails if any result comes back under a different spelling of that folder, such as
    // a resolved real path.
    const std::string prefix = temp.Path().string() + '/';
    std::vector<std::string> found;
    for (const Mp3Source& file : FindMp3Files(prefix + c.given)) {
        ASSERT_TRUE(file.path.starts_with(prefix)) << file.path;
        found.push_back(file.path.substr(prefix.size()) + " | " + file.subfolder);
    }
    EXPECT_EQ(found, c.expected);
}

// Taken together, the cases show these rules. Entries whose names start with '.' are skipped,
// whether file, folder or link. Links are followed, but a folder reached twice, through a loop or
// two links, is walked once under the first name in order. Broken links are dropped. The extension
// match ignores case, and a folder named f.mp3 is walked rather than taken as a file. Found paths
// keep the given spelling, as in Album/./a.mp3. The subfolder starts with the given folder's name,
// Album here, even when given through a link or '..'. A file given as the folder yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Trees, FolderWalkTree,
    testing::Values(
        TreeCase{"Nested",
                 {"Album/CD2/01 Outro.mp3", "Album/CD1/01 Intro.mp3", "Album/CD1/02 Song.mp3",
                  "Album/cover.jpg", "Album/00 Prelude.mp3", "Album/CD1/Bonus/x.mp3"},
                 "Album",
                 {"Album/00 Prelude.mp3 | Album", "Album/CD1/01 Intro.mp3 | Album/CD1",
                  "Album/CD1/02 Song.mp3 | Album/CD1", "Album/CD1/Bonus/x.mp3 | Album/CD1/Bonus",
                  "Album/CD2/01 Outro.mp3 | Album/CD2"}},
        TreeCase{"Empty", {"Album/", "Album/CD1/", "Album/notes.txt"}, "Album", {}},
        TreeCase{"HiddenEntries",
                 {"Album/.hidden.mp3", "Album/.cache/a.mp3", "Album/a.mp3", "Album/.link -> ../Other",
                  "Other/b.mp3"},
                 "Album",
                 {"Album/a.mp3 | Album"}},
        TreeCase{"SymlinkLoops",
                 {"Album/a.mp3", "Album/loop -> .", "Album/sub/b.mp3", "Album/sub/up -> ..",
                  "Album/sub/self -> ../sub"},
                 "Album",
                 {"Album/a.mp3 | Album", "Album/sub/b.mp3 | Album/sub"}},
        TreeCase{"OneFolderThroughTwoLinks",
                 {"Album/link1 -> ../Other", "Album/link2 -> ../Other", "Other/c.mp3"},
                 "Album",
                 {"Album/link1/c.mp3 | Album/link1"}},
        TreeCase{"LinkedFilesAndBrokenLinks",
                 {"Album/real.mp3", "Album/linked.mp3 -> real.mp3", "Album/broken.mp3 -> missing.mp3"},
                 "Album",
                 {"Album/linked.mp3 | Album", "Album/real.mp3 | Album"}},
        TreeCase{"MixedCaseExtensions",
                 {"Album/a.MP3", "Album/b.Mp3", "Album/c.mp3", "Album/d.mp3.txt", "Album/e.wav", "Album/mp3",
                  "Album/f.mp3/g.mp3"},
                 "Album",
                 {"Album/a.MP3 | Album", "Album/b.Mp3 | Album", "Album/c.mp3 | Album",
                  "Album/f.mp3/g.mp3 | Album/f.mp3"}},
        TreeCase{"NaturalOrder",
                 {"Album/track 10.mp3", "Album/track 2.mp3", "Album/Track 1.mp3", "Album/track 02b.mp3",
                  "Album/disc 10/a.mp3", "Album/disc 9/a.mp3"},
                 "Album",
                 {"Album/disc 9/a.mp3 | Album/disc 9", "Album/disc 10/a.mp3 | Album/disc 10",
                  "Album/Track 1.mp3 | Album", "Album/track 2.mp3 | Album", "Album/track 02b.mp3 | Album",
                  "Album/track 10.mp3 | Album"}},
        // The given folder's own name heads the structure however it is spelled.
        TreeCase{"GivenWithTrailingSlash", {"Album/a.mp3"}, "Album/", {"Album/a.mp3 | Album"}},
        TreeCase{"GivenAsDot", {"Album/a.mp3"}, "Album/.", {"Album/./a.mp3 | Album"}},
        TreeCase{"GivenThroughDotDot",
                 {"Album/CD1/a.mp3"},
                 "Album/CD1/..",
                 {"Album/CD1/../CD1/a.mp3 | Album/CD1"}},
        TreeCase{"GivenThroughALink", {"Other/a.mp3", "Album -> Other"}, "Album", {"Album/a.mp3 | Album"}},
        TreeCase{"GivenAFile", {"Album/a.mp3"}, "Album/a.mp3", {}}),
    [](const testing::TestParamInfo<TreeCase>& test) { return std::string(test.param.name); });

// IsFolder follows symbolic links: a link to a folder is true and a link to a file is false. A
// broken link or a name that does not exist is false rather than an error.
TEST(FolderWalk, IsFolderFollowsLinks) {
    TempFolder temp;
    for (const char* line :
         {"dir/", "file.mp3", "dirlink -> dir", "filelink -> file.mp3", "broken -> none"}) {
        MakeEntry(temp.Path(), line);
    }
    EXPECT_TRUE(IsFolder(temp / "dir"));
    EXPECT_TRUE(IsFolder(temp / "dirlink"));
    EXPECT_FALSE(IsFolder(temp / "file.mp3"));
    EXPECT_FALSE(IsFolder(temp / "filelink"));
    EXPECT_FALSE(IsFolder(temp / "broken"));
    EXPECT_FALSE(IsFolder(temp / "none"));
}

// A folder stands for what the walk finds in it, here one file whose subfolder is Album/CD1. A
// folder with no MP3 files gives an empty list, not the folder itself.
TEST(FolderWalk, AGivenPathStandsForItsMp3FilesOrForItself) {
    TempFolder temp;
    for (const char* line : {"Album/CD1/a.mp3", "Empty/", "song.ogg"}) {
        MakeEntry(temp.Path(), line);
    }
    const auto sources = SourcesForGivenPath(temp / "Album");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].path, temp / "Album/CD1/a.mp3");
    EXPECT_EQ(sources[0].subfolder, "Album/CD1");
    EXPECT_TRUE(SourcesForGivenPath(temp / "Empty").empty());
    // A file, or a name that is nothing yet, is the source itself: the worker reports what is wrong.
    for (const std::string& path : {temp / "song.ogg", temp / "missing.mp3"}) {
        const auto itself = SourcesForGivenPath(path);
        ASSERT_EQ(itself.size(), 1u);
        EXPECT_EQ(itself[0].path, path);
        EXPECT_EQ(itself[0].subfolder, "");
    }
}

// The subfolder goes below the WAV folder after exactly one separator, whether or not the folder
// ends in '/'. An empty subfolder leaves the folder unchanged, and an empty WAV folder gives an
// empty result whatever the subfolder.
TEST(FolderWalk, TheStructureIsKeptBelowTheWavFolderOnly) {
    struct FolderCase {
        const char* wavFolder;
        const char* subfolder;
        const char* expected;
    };
    for (const FolderCase& c : {FolderCase{"/wav", "Album/CD1", "/wav/Album/CD1"},
                                FolderCase{"/wav/", "Album/CD1", "/wav/Album/CD1"},
                                FolderCase{"/wav", "", "/wav"}, FolderCase{"", "Album/CD1", ""}}) {
        SCOPED_TRACE(std::string(c.wavFolder) + " + " + c.subfolder);
        EXPECT_EQ(WavFolderKeepingStructure(c.wavFolder, {"/music/Album/CD1/a.mp3", c.subfolder}),
                  c.expected);
    }
}

// The list pins these rules. Digit runs compare by value, so 9 sorts before 10, even past twenty
// digits where no integer type holds them. With equal values, what follows decides first, and more
// leading zeros come first only when all else ties: 01 comes before 1, but 10 comes before 0010x.
// Digits sort before letters, and a space sorts before a digit (a 1 before A1). Letters compare
// without case, and upper case comes first only to break a full tie (A1 before a1, track 10a
// before Track 11).
TEST(NaturalOrder, SortsNumberedNamesAsPeopleCount) {
    // Each name sorts strictly before the next.
    const std::vector<std::string> ordered{"",
                                           "01",
                                           "1",
                                           "2",
                                           "9",
                                           "10",
                                           "0010x",
                                           "100",
                                           "a",
                                           "a 1",
                                           "A1",
                                           "a1",
                                           "a2",
                                           "a02b",
                                           "a10",
                                           "track",
                                           "track 01",
                                           "track 1",
                                           "track 2",
                                           "track 9.5",
                                           "track 10",
                                           "track 10a",
                                           "Track 11",
                                           "track 99999999999999999999",
                                           "track 100000000000000000000",
                                           "z",
                                           "\xc3\xa9t\xc3\xa9"};
    // Each adjacent pair is checked both ways and against itself, so NaturalLess is shown to be
    // strict and asymmetric on every step of the list.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        SCOPED_TRACE(ordered[i] + " < " + ordered[i + 1]);
        EXPECT_TRUE(NaturalLess(ordered[i], ordered[i + 1]));
        EXPECT_FALSE(NaturalLess(ordered[i + 1], ordered[i]));
        EXPECT_FALSE(NaturalLess(ordered[i], ordered[i]));
    }
    // std::sort needs a strict weak ordering; sorting the reversed list back into the same order
    // checks the comparison across the whole list, not just neighbours.
    std::vector<std::string> shuffled(ordered.rbegin(), ordered.rend());
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    EXPECT_EQ(shuffled, ordered);
}

} // namespace
