#include "platform/FileIo.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Calls `transfer(bytes, left)` until `size` bytes have gone through; false at an error or a
// transfer of nothing (the end of a file being read).
template <typename Byte, typename Transfer>
bool TransferFully(Byte* bytes, std::size_t size, Transfer transfer) {
    while (size > 0) {
        const ssize_t count = transfer(bytes, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

bool ReadFully(int fd, void* buffer, std::size_t size) {
    return TransferFully(static_cast<char*>(buffer), size,
                         [fd](char* bytes, std::size_t left) { return ::read(fd, bytes, left); });
}

bool WriteFully(int fd, const void* buffer, std::size_t size) {
    return TransferFully(static_cast<const char*>(buffer), size,
                         [fd](const char* bytes, std::size_t left) { return ::write(fd, bytes, left); });
}

bool SendFully(int socket, const void* buffer, std::size_t size) {
    return TransferFully(
        static_cast<const char*>(buffer), size,
        [socket](const char* bytes, std::size_t left) { return ::send(socket, bytes, left, MSG_NOSIGNAL); });
}
