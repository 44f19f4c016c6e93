// Running part of a test in a forked child process: for what must not touch the test's own
// process, such as another user's rights or a connection that a kill must cut.
#pragma once

#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process, as `uid` when given, and returns its exit status (128 plus the
// signal when a signal ended it; 100 when it could not become `uid`).
template <typename Body>
int InChild(Body body, std::optional<uid_t> uid = std::nullopt) {
    const pid_t child = fork();
    if (child == 0) {
        if (uid && (setgid(*uid) != 0 || setuid(*uid) != 0)) {
            _exit(100);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
