/*
 * Builds a Unix socket address for a path, directly when it fits, otherwise through an open
 * descriptor of its folder.
 */
#include "platform/SocketFileAddress.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

SocketFileAddress::SocketFileAddress(const std::string& path) {
    m_address.sun_family = AF_UNIX;
    if (Set(path)) {
        return;
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    // For "/name" the slash is at 0, so the root is opened; the descriptor stays open while the
    // object lives, because the /proc path names it.
    m_folder = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder >= 0) {
        Set("/proc/self/fd/" + std::to_string(m_folder) + path.substr(slash));
    }
}

SocketFileAddress::~SocketFileAddress() {
    if (m_folder >= 0) {
        close(m_folder);
    }
}

bool SocketFileAddress::Set(const std::string& path) {
    if (path.empty() || path.size() >= sizeof m_address.sun_path) {
        return false;
    }
    std::memcpy(m_address.sun_path, path.c_str(), path.size() + 1);
    m_valid = true;
    return true;
}
