// A lower file size limit for as long as it lives, as a full disk would stop a write: writes past
// it fail with EFBIG instead of raising SIGXFSZ, which is ignored meanwhile. Both come back as
// they were at the end.
#pragma once

#include <csignal>
#include <sys/resource.h>

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0) {
            return;
        }
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_handlerSet = true;
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_limitSet = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~ScopedFileSizeLimit() {
        if (m_limitSet) {
            setrlimit(RLIMIT_FSIZE, &m_previous);
        }
        if (m_handlerSet) {
            std::signal(SIGXFSZ, m_previousHandler);
        }
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool IsSet() const { return m_limitSet; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_handlerSet = false;
    bool m_limitSet = false;
};
