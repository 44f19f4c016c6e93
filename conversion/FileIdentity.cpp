/*
 * Turns a path into keys under which two paths count as one file. stat on the path, which follows
 * links, gives an existing file's device and inode. stat on its folder plus the name covers a file
 * not yet written. The spelled path is the last resort. FileKeyHash lets the keys go into
 * unordered containers.
 */
#include "conversion/FileIdentity.h"

#include "text/AsciiCase.h"

#include <functional>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

// exFAT has no constant in <linux/magic.h> on every system.
constexpr long kExfatMagic = 0x2011BAB0;

// FAT and exFAT (the usual USB stick) find "A.WAV" when asked for "a.wav".
bool IgnoresCase(const std::string& folder) {
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0) {
        // A folder statfs cannot read counts as case-sensitive, so the name is kept as spelled.
        return false;
    }
    return info.f_type == MSDOS_SUPER_MAGIC || info.f_type == kExfatMagic;
}

} // namespace

std::size_t FileKeyHash::operator()(const FileKey& key) const {
    std::size_t hash = std::hash<std::string>()(key.name);
    // Each field is mixed in with factor 31, so keys that differ only in device or inode rarely
    // collide.
    hash = hash * 31 + std::hash<dev_t>()(key.device);
    return hash * 31 + std::hash<ino_t>()(key.inode);
}

std::vector<FileKey> FileKeysOf(const std::string& path) {
    std::vector<FileKey> keys;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        keys.push_back({info.st_dev, info.st_ino, {}});
    }
    const std::size_t slash = path.find_last_of('/');
    // A bare name lies in the current folder; "/a.wav" gives folder "/" and name "a.wav".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (stat(folder.c_str(), &info) == 0) {
        keys.push_back({info.st_dev, info.st_ino, IgnoresCase(folder) ? LowerAscii(name) : name});
    } else {
        // Device and inode 0 with the whole path: only the same spelling matches this key.
        keys.push_back({0, 0, path});
    }
    return keys;
}
