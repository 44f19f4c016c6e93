/*
 * Starts a child with posix_spawn and follows it until it ends. The constructor sets the child's
 * folder and output through spawn file actions, builds argv and envp as null-terminated pointer
 * arrays, and keeps only the read ends of any pipes. Collect drains those pipes into m_outText and
 * m_errText. Running reaps the child without blocking and records its status once through NoteEnd.
 * WaitForError, Wait and WaitForExit loop on these two against a deadline, and the destructor
 * kills and reaps a child whose end was never seen.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared here because the whole environment is read through it.
extern char** environ;

namespace {

// This process's environment with `changes` applied, as NAME=value texts.
std::vector<std::string> ChangedEnvironment(const ChildProcess::EnvironmentChanges& changes) {
    // A std::map, so a later duplicate name overwrites an earlier one and the result comes out
    // sorted by name. Entries without '=' are dropped.
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        // An empty optional removes the variable, and erasing a name that is not there does
        // nothing.
        if (value) {
            environment[name] = *value;
        } else {
            environment.erase(name);
        }
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : environment) {
        texts.push_back(name + "=" + value);
    }
    return texts;
}

// The null-terminated array of pointers that exec wants; valid while `texts` lives.
std::vector<char*> PointerArray(std::vector<std::string>& texts) {
    // The strings are non-const so that data() gives char*. The pointers dangle once `texts` is
    // destroyed or any of its strings is changed.
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Sets the descriptor to -1 after closing it, so a second call closes nothing, and poll skips the
// negative entry.
void CloseEnd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const Options& options) {
    if (command.empty()) {
        throw std::invalid_argument("no program to start");
    }
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }
    if (options.output == Output::Captured) {
        // O_CLOEXEC keeps the original pipe descriptors out of the child after exec, while the
        // dup2 copies onto standard output and error lose the flag and stay open. If the first
        // pipe2 fails, `out` still holds -1s; if the second fails, only out's two ends are open.
        if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(err.data(), O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            CloseEnd(out[0]);
            CloseEnd(out[1]);
            throw std::runtime_error("cannot make the output pipes");
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    } else if (options.output == Output::ToFile) {
        // Standard output is opened on the file, truncated, and created with mode 0600. Standard
        // error is duplicated from it, so both share one file offset and their output interleaves
        // in the order written.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // Copies, because PointerArray needs non-const strings; both vectors outlive the posix_spawn
    // call below.
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = ChangedEnvironment(options.environment);
    const std::vector<char*> argv = PointerArray(arguments);
    const std::vector<char*> envp = PointerArray(environment);
    // Taken just before the spawn, so Lifetime counts from here.
    m_started = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so that a read sees end of file once the child and anything
    // it started have closed theirs; otherwise the pipes would never reach end of file.
    CloseEnd(out[1]);
    CloseEnd(err[1]);
    m_out = out[0];
    m_err = err[0];
    // The read ends are closed here because a throwing constructor runs no destructor.
    if (rc != 0) {
        m_pid = -1;
        CloseEnd(m_out);
        CloseEnd(m_err);
        throw std::runtime_error("cannot start " + command.front());
    }
}

ChildProcess::~ChildProcess() {
    // A child whose end was never seen is killed and reaped so that it does not stay a zombie.
    if (!m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CloseEnd(m_out);
    CloseEnd(m_err);
}

void ChildProcess::SendSignal(int signal) const {
    kill(m_pid, signal);
}

void ChildProcess::NoteEnd(int status) {
    m_status = status;
    m_ended = std::chrono::steady_clock::now();
}

bool ChildProcess::Running() {
    if (m_status) {
        return false;
    }
    // A child that fills a pipe nobody reads would never end.
    Collect(std::chrono::milliseconds(0));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Only a return of m_pid means the child
    // ended and was reaped, and from then on m_status prevents any second waitpid.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        NoteEnd(status);
        return false;
    }
    return true;
}

bool ChildProcess::Collect(std::chrono::milliseconds wait) {
    std::array<pollfd, 2> fds{pollfd{m_out, POLLIN, 0}, pollfd{m_err, POLLIN, 0}};
    // With no pipe open (Inherited or ToFile output, or both at end of file), it sleeps the whole
    // wait so that callers' loops do not spin, and reports nothing.
    if (m_out < 0 && m_err < 0) {
        std::this_thread::sleep_for(wait);
        return false;
    }
    // False on a timeout with nothing ready or on a poll error.
    if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0) {
        return false;
    }
    const std::array<int*, 2> ends{&m_out, &m_err};
    const std::array<std::string*, 2> sinks{&m_outText, &m_errText};
    // At most one 4096-byte read per ready pipe per call. POLLHUP also sets revents; the read then
    // returns 0 (end of file) or -1, and either closes that end for good.
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) {
            continue;
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
        if (got > 0) {
            sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
        } else {
            CloseEnd(*ends[i]);
        }
    }
    return true;
}

void ChildProcess::CollectRest() {
    // Repeats zero-wait rounds until a poll reports nothing; once both ends are closed, Collect
    // returns false at once.
    while (Collect(std::chrono::milliseconds(0))) {
    }
}

bool ChildProcess::WaitForError(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Example: with 25 ms left, each round polls for at most 10 ms. If the child ends first, its
    // remaining output is read before the final check.
    while (m_errText.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!Running() || left.count() <= 0) {
            CollectRest();
            return m_errText.find(text) != std::string::npos;
        }
        Collect(std::min(left, std::chrono::milliseconds(10)));
    }
    return true;
}

ChildResult ChildProcess::Wait(std::chrono::milliseconds limit) {
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // At the deadline the child gets SIGKILL and a blocking waitpid, so m_status is set before
        // it is read below.
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
            NoteEnd(status);
            break;
        }
        Collect(std::min(left, std::chrono::milliseconds(10)));
    }
    CollectRest();
    // Always set here: the loop ends only when Running saw the end, or after the NoteEnd above.
    const int status = *m_status;
    // A timed-out child reports exited false, exitStatus -1 and signal 0, although SIGKILL ended
    // it.
    result.exited = !result.timedOut && WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) && !result.timedOut ? WTERMSIG(status) : 0;
    result.out = std::move(m_outText);
    result.err = std::move(m_errText);
    return result;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
        // Checks about every millisecond. At the deadline the child is left running and nothing is
        // returned.
        Collect(std::chrono::milliseconds(1));
    }
    if (!m_status || !WIFEXITED(*m_status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(*m_status);
}

std::chrono::milliseconds ChildProcess::Lifetime() const {
    // Meaningful only once the end was seen; before that, m_ended is a default-constructed time
    // point.
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_ended - m_started);
}

ChildResult RunChild(const std::vector<std::string>& command, const ChildProcess::Options& options) {
    // Wait either sees the end or kills the child, so the temporary's destructor finds m_status
    // set and kills nothing.
    return ChildProcess(command, options).Wait();
}
