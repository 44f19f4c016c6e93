// An MP3 input that arrives only as fast as the test lets it: a FIFO whose writing end the test
// holds, so a program's reads wait until the test feeds more. Lets a test catch a conversion at
// a moment of its choosing.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

class HeldInput {
public:
    // Makes the FIFO at `path`.
    explicit HeldInput(std::string path) : m_path(std::move(path)) {
        if (::mkfifo(m_path.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make a FIFO at " + m_path);
        }
        // Read and write, so the pipe has a writer from the start and the reader's reads wait.
        m_writer = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (m_writer < 0) {
            throw std::runtime_error("cannot open the FIFO at " + m_path);
        }
        m_previousHandler = std::signal(SIGPIPE, SIG_IGN);
    }
    ~HeldInput() {
        End();
        if (m_feeder.joinable()) {
            m_stopFeeding = true;
            m_feeder.join();
        }
        std::signal(SIGPIPE, m_previousHandler);
    }
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes all of `bytes` as the reader takes them; false when it stops reading for 30 s.
    bool Feed(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t written = ::write(m_writer, bytes.data() + at, bytes.size() - at);
            if (written > 0) {
                at += static_cast<std::size_t>(written);
                continue;
            }
            pollfd room{m_writer, POLLOUT, 0};
            if (errno != EAGAIN || ::poll(&room, 1, 30000) != 1) {
                return false;
            }
        }
        return true;
    }
    // Feeds `bytes` from another thread as the reader takes them, until all is written or the
    // object goes; then ends the input.
    void FeedInBackground(std::string bytes) {
        const int writer = std::exchange(m_writer, -1);
        m_feeder = std::thread([this, writer, bytes = std::move(bytes)] {
            for (std::size_t at = 0; at < bytes.size() && !m_stopFeeding;) {
                const ssize_t written = ::write(writer, bytes.data() + at, bytes.size() - at);
                if (written > 0) {
                    at += static_cast<std::size_t>(written);
                    continue;
                }
                if (errno == EPIPE) {
                    break; // the reader has gone
                }
                pollfd room{writer, POLLOUT, 0};
                ::poll(&room, 1, 100);
            }
            CloseWhenRead(writer, &m_stopFeeding);
        });
    }
    // Ends the input: the reader sees the end of the file once it has read what was fed.
    void End() {
        if (m_writer >= 0) {
            CloseWhenRead(m_writer);
            m_writer = -1;
        }
    }

private:
    // Closes the writing end once the reader has taken everything (at most 30 s later, or as soon
    // as `abandoned` is set: a reader that has exited never will): closing the last end of a FIFO
    // throws away what it holds, and the reader may not have opened it yet.
    static void CloseWhenRead(int writer, const std::atomic<bool>* abandoned = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int waiting = 0;
        while (::ioctl(writer, FIONREAD, &waiting) == 0 && waiting > 0 &&
               std::chrono::steady_clock::now() < deadline && (abandoned == nullptr || !*abandoned)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(writer);
    }

    std::string m_path;
    int m_writer = -1;
    std::thread m_feeder;
    std::atomic<bool> m_stopFeeding{false};
    void (*m_previousHandler)(int) = nullptr;
};

// Waits until the file at `path` exists, holds at least `atLeast` bytes and has not grown for
// `quiet`: the program writing it waits for its held input. False after 30 s.
inline bool WaitUntilSteady(const std::string& path, std::uintmax_t atLeast,
                            std::chrono::milliseconds quiet) {
    std::uintmax_t lastSize = 0;
    auto lastChange = std::chrono::steady_clock::now();
    for (const auto deadline = lastChange + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        const auto now = std::chrono::steady_clock::now();
        if (error || size != lastSize) {
            lastSize = error ? 0 : size;
            lastChange = now;
        } else if (size >= atLeast && now - lastChange >= quiet) {
            return true;
        }
    }
    return false;
}
