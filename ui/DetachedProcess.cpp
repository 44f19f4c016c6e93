/*
 * Starts programs with posix_spawnp, without a shell, in a new session with default signal
 * handling and no blocked signals. StartDetachedProcess returns as soon as the child exists and
 * leaves a detached thread to reap it. RunOpener polls the child to read its exit status, and
 * hands it to such a thread only if it outlives the wait.
 */
#include "ui/DetachedProcess.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// The program's own signal dispositions and mask are not the child's business.
class CleanSpawnAttributes {
public:
    // Every signal is reset to its default action and none is blocked in the child;
    // POSIX_SPAWN_SETSID puts it in a session of its own.
    CleanSpawnAttributes() {
        posix_spawnattr_init(&m_attributes);
        sigset_t defaults;
        sigfillset(&defaults);
        sigset_t emptyMask;
        sigemptyset(&emptyMask);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setsigmask(&m_attributes, &emptyMask);
        posix_spawnattr_setflags(&m_attributes,
                                 POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    ~CleanSpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    CleanSpawnAttributes(const CleanSpawnAttributes&) = delete;
    CleanSpawnAttributes& operator=(const CleanSpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

} // namespace

namespace {

// The process, or -1 when there is nothing to run or it cannot be started.
pid_t Spawn(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        // posix_spawnp takes char* const[]; the strings stay alive in `arguments` through the
        // call, and argv ends with the nullptr it requires.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const CleanSpawnAttributes attributes;
    pid_t pid = 0;
    // posix_spawnp searches PATH for a name without '/' and passes on the current environment; a
    // nonzero return means no child exists.
    if (posix_spawnp(&pid, argv.front(), nullptr, attributes.get(), argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// Nobody waits for a browser; this keeps it from lingering as a zombie once it ends.
void ReapWhenEnded(pid_t pid) {
    // The thread blocks in waitpid until the child ends; being detached, it needs no join.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

} // namespace

bool StartDetachedProcess(const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(arguments);
    if (pid < 0) {
        return false;
    }
    ReapWhenEnded(pid);
    return true;
}

bool RunOpener(const std::vector<std::string>& arguments, std::chrono::milliseconds patience) {
    const pid_t pid = Spawn(arguments);
    if (pid < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Polls every 10 ms with WNOHANG; the body runs before the deadline test, so a patience of 0
    // still checks once, and 3 s allows about 300 checks.
    do {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            // Only a normal exit with status 0 counts: exit status 4, or death by a signal, gives
            // false.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        // waitpid failing leaves no status to judge.
        if (ended < 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    // Still running at the deadline counts as success, and reaping passes to a background thread.
    ReapWhenEnded(pid);
    return true;
}
