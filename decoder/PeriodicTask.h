// A thread that runs one task at a fixed interval until it is stopped: it keeps a file's header
// up to date while the decoding thread is busy or blocked on its input.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class PeriodicTask {
public:
    PeriodicTask() = default;
    PeriodicTask(const PeriodicTask&) = delete;
    PeriodicTask& operator=(const PeriodicTask&) = delete;
    ~PeriodicTask() { Stop(); }

    // Runs `task` every `interval` from now on, on a thread of its own. False when no thread
    // could be started.
    bool Start(std::chrono::milliseconds interval, std::function<void()> task);
    // Waits for a run in progress, then ends the thread. Does nothing when not started.
    void Stop();

private:
    void Run(std::chrono::milliseconds interval);

    std::function<void()> m_task;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
