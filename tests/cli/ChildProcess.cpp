/*
 * Runs a command as a child process with its standard output and error captured through two pipes,
 * so a test can read what it prints, signal it and see how it ended. The constructor spawns the
 * child and keeps only the read ends. ReadSome polls both ends until a deadline, appends what
 * arrives to the captured text, and closes an end at end of file. WaitForError and Wait loop over
 * ReadSome. Wait reaps the child and moves the captured text out, so it is the last call that
 * reads output. The destructor kills and reaps any child that was never waited for.
 */
#include "tests/cli/ChildProcess.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is handed the parent's own environment, so the child sees the same variables as the
// test.
extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    // O_CLOEXEC keeps the original pipe ends from surviving the child's exec; only the dup2 copies
    // on descriptors 1 and 2 stay open there, which is what lets the parent see end of file when
    // the child exits.
    if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(err.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : command) {
        // posix_spawn takes non-const char pointers but only reads them; command outlives the
        // call, so the pointers stay valid.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // argv[0] is used as a path: posix_spawn, unlike posix_spawnp, does not search PATH, so the
    // command must name the program by path.
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends whether or not the spawn worked; an open copy here would
    // keep each pipe from reaching end of file, and ReadSome would wait until its deadline.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (rc != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + command.front());
    }
}

// m_pid is -1 after Wait, so only a child that was never waited for is killed with SIGKILL;
// waitpid then reaps it so no zombie is left.
ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) {
        close(m_out);
    }
    if (m_err >= 0) {
        close(m_err);
    }
}

void ChildProcess::SendSignal(int signal) const {
    kill(m_pid, signal);
}

// Returns false when both ends are closed or the deadline has passed, and true otherwise,
// including when poll times out or fails, so callers simply loop until false. Each call reads at
// most 4096 bytes from each ready pipe. An end that reads 0 bytes or fails is closed and set to
// -1, and poll ignores a pollfd with fd -1.
bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline) {
    std::array<pollfd, 2> fds{pollfd{m_out, POLLIN, 0}, pollfd{m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0) {
        return false;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // duration_cast truncates, so less than one millisecond left (for example 0.9 ms) counts as
    // past the deadline rather than becoming a zero-timeout poll.
    if (left.count() <= 0) {
        return false;
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) {
        return true;
    }
    std::array<int*, 2> ends{&m_out, &m_err};
    std::array<std::string*, 2> sinks{&m_outText, &m_errText};
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // revents also carries POLLHUP or POLLERR, so a pipe whose writer is gone is read here
        // too, and its zero-byte read closes it.
        if (fds[i].fd < 0 || fds[i].revents == 0) {
            continue;
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
        if (got > 0) {
            sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
        } else {
            close(*ends[i]);
            *ends[i] = -1;
        }
    }
    return true;
}

// The search runs over all text captured so far, so text split across two reads is found, and text
// captured by an earlier call makes this return true without reading. Returns false if the
// deadline passes or both pipes close first.
bool ChildProcess::WaitForError(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_errText.find(text) == std::string::npos) {
        if (!ReadSome(deadline)) {
            return false;
        }
    }
    return true;
}

// Reads until both pipes close or the limit passes; a pipe still open at the deadline marks a
// timeout and the child is killed. The waitpid that follows has no limit. A timed-out result has
// exited false, exitStatus -1 and signal 0 even though SIGKILL ended the child, which keeps a
// timeout apart from a signal the test sent. Example: a child that exits with status 3 gives
// exited true, exitStatus 3, signal 0.
ChildResult ChildProcess::Wait(std::chrono::milliseconds limit) {
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ReadSome(deadline)) {
    }
    if (m_out >= 0 || m_err >= 0) {
        result.timedOut = true;
        kill(m_pid, SIGKILL);
    }
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    result.exited = !result.timedOut && WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) && !result.timedOut ? WTERMSIG(status) : 0;
    result.out = std::move(m_outText);
    result.err = std::move(m_errText);
    return result;
}
