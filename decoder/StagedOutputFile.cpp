#include "decoder/StagedOutputFile.h"

#include "decoder/OutputErrorCodes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kStagingSuffix[] = ".larkspur-part";

bool IsDevice(const struct stat& info) {
    return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
}

// Removes a staging file that a killed conversion left behind. Only a regular file of this user
// with no other name qualifies, and only while nobody holds its lock: a conversion writing it
// right now holds one.
bool RemoveLeftover(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool removable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                           info.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removable;
}

// Renames without replacing anything. Where the file system cannot do that in one step, a new
// link and the removal of the old name do the same.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    ::unlink(from.c_str());
    return 0;
}

} // namespace

std::string StagingPathFor(const std::string& destination) {
    const std::size_t slash = destination.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return destination.substr(0, nameStart) + "." + destination.substr(nameStart) + kStagingSuffix;
}

StagedOutputFile::~StagedOutputFile() {
    if (m_fd >= 0) {
        Discard();
    }
}

int StagedOutputFile::Open(const std::string& destination) {
    m_destination = destination;
    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return XA_ERROR_OUTPUT_CREATE_FAILED;
        }
        if (IsDevice(existing)) {
            m_fd = ::open(destination.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            if (m_fd < 0) {
                return OutputCreateErrorCode(errno);
            }
            struct stat opened {};
            if (::fstat(m_fd, &opened) != 0 || !IsDevice(opened)) {
                // Replaced by something else between the look and the open.
                Close();
                return XA_ERROR_OUTPUT_CREATE_FAILED;
            }
            return XA_SUCCESS;
        }
    }

    const std::string staging = StagingPathFor(destination);
    for (bool leftoverRemoved = false;;) {
        m_fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            break;
        }
        const int error = errno;
        if (error != EEXIST || leftoverRemoved || !RemoveLeftover(staging)) {
            return OutputCreateErrorCode(error);
        }
        leftoverRemoved = true;
    }
    // Held until the file is put in place or removed, so that no other conversion of the same
    // destination takes it for a leftover.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_stagingPath = staging;
    return XA_SUCCESS;
}

int StagedOutputFile::Close() {
    const int rc = ::close(m_fd) == 0 ? XA_SUCCESS : OutputWriteErrorCode(errno);
    m_fd = -1;
    return rc;
}

int StagedOutputFile::PutInPlace(bool replaceExisting) {
    if (!IsStaged()) {
        return Close();
    }
    // Renamed while still open and locked; closed afterwards.
    const int renamed = replaceExisting ? ::rename(m_stagingPath.c_str(), m_destination.c_str())
                                        : RenameNoReplace(m_stagingPath, m_destination);
    if (renamed != 0) {
        const int error = errno;
        Discard();
        return error == EEXIST ? XA_SUCCESS : OutputCreateErrorCode(error);
    }
    m_stagingPath.clear();
    return Close();
}

void StagedOutputFile::Discard() {
    if (IsStaged()) {
        ::unlink(m_stagingPath.c_str());
        m_stagingPath.clear();
    }
    Close();
}
