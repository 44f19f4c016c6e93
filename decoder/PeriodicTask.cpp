/*
 * Runs a task on its own thread after each interval; Stop sets the flag under the lock and wakes
 * the wait, so stopping never waits out a full interval.
 */
#include "decoder/PeriodicTask.h"

#include <system_error>

bool PeriodicTask::Start(std::chrono::milliseconds interval, std::function<void()> task) {
    // Ends any earlier thread first, so replacing m_task never races with a run in progress.
    Stop();
    m_task = std::move(task);
    m_stopping = false;
    try {
        m_thread = std::thread(&PeriodicTask::Run, this, interval);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PeriodicTask::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PeriodicTask::Run(std::chrono::milliseconds interval) {
    std::unique_lock guard(m_lock);
    while (!m_wake.wait_for(guard, interval, [this] { return m_stopping; })) {
        // Unlocked while the task runs, so Stop can set the flag meanwhile.
        guard.unlock();
        m_task();
        guard.lock();
    }
}
