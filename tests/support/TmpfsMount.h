// A small tmpfs mounted on a folder for the life of a test: a disk that fills up, or a read-only
// file system. Mounting needs root (or CAP_SYS_ADMIN); where it is refused, Mounted() is false
// and the test should skip with Why().
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

class TmpfsMount {
public:
    // `options` as for mount -o, e.g. "size=64k" or "ro,size=64k".
    TmpfsMount(std::string folder, const std::string& options) : m_folder(std::move(folder)) {
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            m_mounted = true;
        } else {
            m_why = "cannot mount a tmpfs on " + m_folder + ": " + std::strerror(errno);
        }
    }
    ~TmpfsMount() {
        if (m_mounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_why;
};
