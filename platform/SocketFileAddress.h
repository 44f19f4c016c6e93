// The address of a Unix socket file at any path. An address holds a path of at most 107 bytes;
// a longer one is reached through a descriptor of its folder, as /proc/self/fd/N/NAME, which the
// kernel resolves like the full path.
#pragma once

#include <string>
#include <sys/socket.h>
#include <sys/un.h>

class SocketFileAddress {
public:
    explicit SocketFileAddress(const std::string& path);
    ~SocketFileAddress();
    SocketFileAddress(const SocketFileAddress&) = delete;
    SocketFileAddress& operator=(const SocketFileAddress&) = delete;

    // False when no address reaches the path: its folder cannot be opened, or its name alone is
    // too long.
    bool IsValid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t Size() const { return sizeof m_address; }
    // The path as the address spells it, valid while the object lives.
    const char* Path() const { return m_address.sun_path; }

private:
    bool Set(const std::string& path);

    sockaddr_un m_address{};
    int m_folder = -1;
    bool m_valid = false;
};
