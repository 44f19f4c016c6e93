// Clipboard format registration: the names live one a line in a file of the runtime folder, and
// a name's number is 0xC000 plus its line, so every process of the user agrees on it.
#include "platform/Clipboard.h"
#include "platform/FileIo.h"
#include "platform/FileLock.h"
#include "platform/RuntimeFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr UINT kFirstFormat = 0xC000;
constexpr UINT kLastFormat = 0xFFFF;
constexpr std::size_t kMaxNameLength = 255;
// Far more than 0x4000 names of kMaxNameLength: anything larger was not written by us.
constexpr off_t kMaxListSize = off_t{(kLastFormat - kFirstFormat + 1) * (kMaxNameLength + 1)};

// The list's descriptor, opened for reading and appending; -1 when the name holds a link or
// anything but a regular file of this user. Created 0600 like every file of the runtime folder.
int OpenFormatList(const std::string& path, std::string& contents) {
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        info.st_size > kMaxListSize) {
        close(fd);
        return -1;
    }
    contents.resize(static_cast<std::size_t>(info.st_size));
    if (!ReadFully(fd, contents.data(), contents.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

UINT RegisterClipboardFormatA(LPCSTR formatName) {
    if (formatName == nullptr) {
        return 0;
    }
    std::string name = formatName;
    if (name.empty() || name.size() > kMaxNameLength || name.find('\n') != std::string::npos) {
        return 0;
    }
    std::string path = RuntimePath("clipboard-formats");
    FileLock lock(path + ".lock", FileLock::Wait::Block);
    if (!lock.IsLocked()) {
        return 0;
    }
    std::string contents;
    int fd = OpenFormatList(path, contents);
    if (fd < 0) {
        return 0;
    }
    UINT format = kFirstFormat;
    for (std::string_view rest = contents; format <= kLastFormat && !rest.empty(); ++format) {
        std::size_t end = std::min(rest.find('\n'), rest.size());
        if (end == name.size() && strncasecmp(rest.data(), name.c_str(), end) == 0) {
            close(fd);
            return format;
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // A last line cut short by a failed write still counts as a line, so it is ended first.
    std::string line = (contents.empty() || contents.back() == '\n' ? "" : "\n") + name + '\n';
    bool appended = format <= kLastFormat && WriteFully(fd, line.data(), line.size());
    close(fd);
    return appended ? format : 0;
}
