// Which file a path names, whatever its spelling: "dir//a.wav", "dir/./a.wav", a hard link, a
// symbolic link and, on a file system that ignores case, "A.WAV" all name one file.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// One way of naming a file: the file's own device and inode (`name` empty), or its folder's
// device and inode with its name in that folder (the name a file not yet there will have), or,
// when not even the folder exists, the path as spelled (device and inode 0).
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const;
};

// The keys of `path`: the file's own when it exists, and the folder's with the name when the
// folder exists (the name folded to lower case where the file system ignores case). Two paths
// name the same file when they share a key.
std::vector<FileKey> FileKeysOf(const std::string& path);
