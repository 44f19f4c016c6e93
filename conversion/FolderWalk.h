// Finding the MP3 files inside a folder given where a file could be given.
#pragma once

#include <string>
#include <vector>

// One MP3 file to convert, as the user gave it or as it was found inside a given folder.
struct Mp3Source {
    // The file's path; for a found file the given folder as it was spelled, then the names below.
    std::string path;
    // For a found file, the folders from the given one down to the file's own, the given one's
    // name first ("Album/CD1" for Album/CD1/01 Intro.mp3 under the given folder Album), kept below
    // the WAV folder. Empty for a file given itself (and for files right inside the root folder).
    std::string subfolder;
};

// True when `path` names a folder, also through a symbolic link.
bool IsFolder(const std::string& path);

// Every regular file whose name ends in ".mp3", in any case, in `folder` and all its sub-folders:
// the entries of each folder in natural name order, a sub-folder's files where its name falls.
// Hidden entries (a name starting with '.') are skipped; a folder reached a second time, through
// a symbolic link or a loop, is not walked again. Folders that cannot be read are passed over.
std::vector<Mp3Source> FindMp3Files(const std::string& folder);

// What a path given where a file can be given stands for: a folder for the MP3 files found in it
// (none at all: an empty list, which the caller reports), anything else for itself.
std::vector<Mp3Source> SourcesForGivenPath(const std::string& path);

// The folder a source's WAV file goes to when the WAV files go to `wavFolder`: the source's
// subfolder below it. An empty `wavFolder` (WAV files beside their sources) stays empty.
std::string WavFolderKeepingStructure(const std::string& wavFolder, const Mp3Source& source);
