#include "platform/FileReplace.h"

#include "platform/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the regular file at `path` already holds exactly `text` with permissions `mode`.
bool AlreadyHolds(const std::filesystem::path& path, std::string_view text, mode_t mode) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & 07777) != (mode & 07777) || static_cast<std::size_t>(info.st_size) != text.size()) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::string content(text.size(), '\0');
    const bool same = ReadFully(fd, content.data(), content.size()) && content == text;
    ::close(fd);
    return same;
}

} // namespace

bool ReplaceFileWith(const std::string& path, std::string_view text, mode_t mode) {
    std::error_code error;
    std::filesystem::path target(path);
    // A user who keeps the file elsewhere and links it here keeps the link.
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        if (error) {
            return false;
        }
        target = resolved;
    }
    // File managers watch their entries and load them again at every change: a file that is
    // already as wanted is left as it is.
    if (AlreadyHolds(target, text, mode)) {
        return true;
    }
    std::filesystem::create_directories(target.parent_path(), error);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    const bool written =
        WriteFully(fd, text.data(), text.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool RemoveFileIfPresent(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
