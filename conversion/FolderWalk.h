// Finding the MP3 files inside a folder given where a file could be given.
#pragma once

#include <string>
#include <vector>

struct FolderMp3 {
    // The file's path: the given folder as it was spelled, then the names below it.
    std::string path;
    // The folders from the given one down to the file's own, the given one's name first
    // ("Album/CD1" for Album/CD1/01 Intro.mp3 under the given folder Album); empty for the root.
    std::string subfolder;
};

// True when `path` names a folder, also through a symbolic link.
bool IsFolder(const std::string& path);

// Every regular file whose name ends in ".mp3", in any case, in `folder` and all its sub-folders:
// the entries of each folder in natural name order, a sub-folder's files where its name falls.
// Hidden entries (a name starting with '.') are skipped; a folder reached a second time, through
// a symbolic link or a loop, is not walked again. Folders that cannot be read are passed over.
std::vector<FolderMp3> FindMp3Files(const std::string& folder);
