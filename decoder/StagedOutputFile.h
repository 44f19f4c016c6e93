// The file an output writes: a new file beside the destination, created under a name derived
// from it, and renamed over the destination once it is complete. Whatever sits at the
// destination (an older file, a symbolic link planted there) is replaced at the end, never
// opened, followed or truncated, and a conversion that fails before it has anything to show
// leaves it alone.
//
// A process killed while writing leaves only the staging file (".NAME.larkspur-part" in the
// destination's folder). The next output to the same destination removes it, provided it is a
// regular file of this user; anything else under that name makes the open fail.
//
// A destination that already exists as a device or a FIFO (/dev/null, a pipe to a player) is
// written directly instead: there is nothing to replace and no file to stage.
#pragma once

#include <string>

class StagedOutputFile {
public:
    StagedOutputFile() = default;
    StagedOutputFile(const StagedOutputFile&) = delete;
    StagedOutputFile& operator=(const StagedOutputFile&) = delete;
    // Removes the staging file of an output never put in place.
    ~StagedOutputFile();

    // Creates the staging file (mode 0666 less the umask) or opens the device. XA_SUCCESS or
    // an XA_ERROR_OUTPUT_... code.
    int Open(const std::string& destination);

    int Descriptor() const { return m_fd; }
    // False for a device or FIFO written directly: it cannot be truncated or put in place.
    bool IsStaged() const { return !m_stagingPath.empty(); }

    // Closes the file and renames it over the destination. With `replaceExisting` false an
    // existing destination is kept and the staging file removed instead (XA_SUCCESS all the
    // same). A failed rename removes the staging file too and gives its XA_ERROR code.
    int PutInPlace(bool replaceExisting);
    // Closes the file and removes it: nothing appears at the destination.
    void Discard();

private:
    int Close();

    int m_fd = -1;
    std::string m_destination;
    std::string m_stagingPath; // empty when the destination is written directly
};

// The staging file's name for `destination`: ".NAME.larkspur-part" in the same folder.
std::string StagingPathFor(const std::string& destination);
