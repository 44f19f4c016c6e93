// Runs a program as a child process for the tests that drive the programs from outside: with
// changes to the environment, in a chosen folder, its output captured, kept or sent to a file; and
// waits for it with a bound, killing it when it does not end in time.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildResult {
    bool exited = false;   // ended by exit(), not by a signal or the time limit
    int exitStatus = -1;   // when exited
    int signal = 0;        // the signal that ended it, otherwise 0
    bool timedOut = false; // killed after the time limit
    std::string out;       // when captured
    std::string err;       // when captured
};

// Where a child's standard output and error go.
enum class ChildOutput {
    Captured,  // read through pipes into the result
    Inherited, // this process's own standard output and error
    ToFile,    // both into the options' `outputFile`
};

struct ChildOptions {
    // Environment changes: a value sets the variable, nothing removes it.
    std::map<std::string, std::optional<std::string>> environment;
    std::string workingFolder; // empty: this process's
    ChildOutput output = ChildOutput::Captured;
    std::string outputFile;
};

class ChildProcess {
public:
    using EnvironmentChanges = decltype(ChildOptions::environment);
    using Output = ChildOutput;
    using Options = ChildOptions;

    // `command` is the program's path, then its arguments. Throws when the program cannot start.
    explicit ChildProcess(const std::vector<std::string>& command, const Options& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void SendSignal(int signal) const;
    bool Running();
    // Reads its output until its standard error holds `text`; false when it ended or `limit`
    // passed first.
    bool WaitForError(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until it ends, at most `limit` long, killing it then; what it did and wrote.
    ChildResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The exit status once it has ended within `bound`; nothing when it still runs (it is left
    // running) or was ended by a signal.
    std::optional<int> WaitForExit(std::chrono::milliseconds bound = std::chrono::seconds(30));
    // From the start to the moment the end was seen.
    std::chrono::milliseconds Lifetime() const;

private:
    // Moves what the child has written into the captured texts, waiting at most `wait` for
    // something to arrive; false when nothing came (without pipes it just waits).
    bool Collect(std::chrono::milliseconds wait);
    // Every byte still in the pipes, once the child has ended.
    void CollectRest();
    void NoteEnd(int status);

    pid_t m_pid = -1;
    std::optional<int> m_status;
    int m_out = -1;
    int m_err = -1;
    std::string m_outText;
    std::string m_errText;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_ended;
};

// Runs `command` to its end with its output captured.
ChildResult RunChild(const std::vector<std::string>& command, const ChildProcess::Options& options = {});
