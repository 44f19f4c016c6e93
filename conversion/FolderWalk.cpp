/*
 * Expands a given folder into its MP3 files by a depth-first walk. Walk::Folder reads each folder
 * through ReadFolder in natural order, recurses into a sub-folder at its sorted place, and appends
 * files with the subfolder path built so far. The set of visited device and inode pairs stops
 * links and loops from walking a folder twice. OwnName heads each subfolder with the given
 * folder's name, and WavFolderKeepingStructure later puts that subfolder below the WAV folder.
 */
#include "conversion/FolderWalk.h"

#include "conversion/NaturalOrder.h"
#include "text/AsciiCase.h"
#include "text/TextOperations.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

constexpr std::string_view kMp3Extension = ".mp3";

bool HasMp3Extension(std::string_view name) {
    // The name must be longer than the extension, so a file named just ".mp3" is not taken.
    if (name.size() <= kMp3Extension.size()) {
        return false;
    }
    const std::string_view extension = name.substr(name.size() - kMp3Extension.size());
    // Only the name's side is lowered, since kMp3Extension is already lower case: "a.MP3" matches.
    return std::equal(extension.begin(), extension.end(), kMp3Extension.begin(),
                      [](char a, char b) { return LowerAscii(a) == b; });
}

struct Entry {
    std::string name;
    bool folder = false;
};

// The visible sub-folders and MP3 files of one folder, in natural order.
std::vector<Entry> ReadFolder(const std::string& folder) {
    std::vector<Entry> entries;
    // closedir runs on every way out, including the early return below.
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(folder.c_str()), closedir);
    if (!stream) {
        return entries;
    }
    while (const dirent* item = readdir(stream.get())) {
        const std::string_view name = item->d_name;
        // Skips ".", ".." and every hidden entry.
        if (name.starts_with('.')) {
            continue;
        }
        bool isFolder = item->d_type == DT_DIR;
        bool isFile = item->d_type == DT_REG;
        // A link, or a file system that does not say, needs a look at what the name leads to.
        if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat info {};
            // stat follows the link; a broken link, or an entry gone since readdir, is passed
            // over.
            if (stat((folder + '/').append(name).c_str(), &info) != 0) {
                continue;
            }
            isFolder = S_ISDIR(info.st_mode);
            isFile = S_ISREG(info.st_mode);
        }
        if (isFolder || (isFile && HasMp3Extension(name))) {
            entries.push_back({std::string(name), isFolder});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return NaturalLess(a.name, b.name); });
    return entries;
}

class Walk {
public:
    void Folder(const std::string& path, const std::string& subfolder) {
        struct stat info {};
        // insert both records and tests the folder, so a second arrival through a link or loop
        // returns at once.
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            !m_visited.insert({info.st_dev, info.st_ino}).second) {
            return;
        }
        std::string prefix = path;
        AppendCharIfMissing(prefix, '/');
        for (const Entry& entry : ReadFolder(path)) {
            if (entry.folder) {
                // Example: given folder Album (subfolder "Album") with entry CD1 gives subfolder
                // "Album/CD1".
                Folder(prefix + entry.name, subfolder.empty() ? entry.name : subfolder + '/' + entry.name);
            } else {
                m_found.push_back({prefix + entry.name, subfolder});
            }
        }
    }

    // The rvalue qualifier moves the list out; it is meant to be called once, after the walk.
    std::vector<Mp3Source> Found() && { return std::move(m_found); }

private:
    std::set<FolderIdentity> m_visited;
    std::vector<Mp3Source> m_found;
};

// The given folder's own name, which heads the kept structure: the last name of its path, or of
// its resolved path when it is spelled "." or "..", or nothing for the root.
std::string OwnName(const std::string& folder) {
    std::string_view path = folder;
    // A lone "/" keeps its slash; "Album///" becomes "Album".
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name == "." || name == "..") {
        const std::unique_ptr<char, void (*)(void*)> resolved(realpath(folder.c_str(), nullptr), std::free);
        // realpath gives an absolute path, so the recursion ends. A failed realpath yields an
        // empty name, and so does the root.
        return resolved ? OwnName(resolved.get()) : std::string();
    }
    return name;
}

} // namespace

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<Mp3Source> FindMp3Files(const std::string& folder) {
    Walk walk;
    // With an empty own name (the root), files right inside get an empty subfolder, and each
    // sub-folder starts with its own name.
    walk.Folder(folder, OwnName(folder));
    return std::move(walk).Found();
}

std::vector<Mp3Source> SourcesForGivenPath(const std::string& path) {
    if (IsFolder(path)) {
        return FindMp3Files(path);
    }
    // Anything not a folder, even a path that does not exist, becomes one source with no
    // subfolder.
    return {{path, {}}};
}

std::string WavFolderKeepingStructure(const std::string& wavFolder, const Mp3Source& source) {
    if (wavFolder.empty() || source.subfolder.empty()) {
        return wavFolder;
    }
    std::string folder = wavFolder;
    AppendCharIfMissing(folder, '/');
    // Example: "out" and subfolder "Album/CD1" give "out/Album/CD1".
    return folder + source.subfolder;
}
