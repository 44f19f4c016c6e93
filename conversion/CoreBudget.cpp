/*
 * Keeps the count of running jobs and of lent helper cores under one mutex. Job starts are capped
 * by m_jobSlots, while loans draw only on cores that running jobs and earlier loans leave free.
 * Each give-back raises m_releases and calls the listener while still holding the lock, then wakes
 * waiters after the lock is dropped, so a waiter that read Releases() earlier cannot miss it.
 */
#include "conversion/CoreBudget.h"

#include <algorithm>
#include <sched.h>
#include <thread>

CoreBudget::CoreBudget(unsigned cores, unsigned jobSlots)
    : m_cores(std::max(cores, 1U)), m_jobSlots(std::max(jobSlots, 1U)) {}

unsigned CoreBudget::ProcessorCount() {
    // The affinity mask, not the machine's total: a container or taskset may allow fewer.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        // CPU_COUNT yields an int, hence the int 1; an empty mask still counts as one processor.
        return std::max(CPU_COUNT(&allowed), 1);
    }
    // Used only when the affinity query fails; hardware_concurrency may report 0, which becomes 1.
    return std::max(std::thread::hardware_concurrency(), 1U);
}

std::shared_ptr<CoreBudget> CoreBudget::ForThisMachine() {
    // A function-local static, built once on first use; every caller shares this one budget.
    static const std::shared_ptr<CoreBudget> budget =
        std::make_shared<CoreBudget>(ProcessorCount(), ProcessorCount());
    return budget;
}

bool CoreBudget::TryAcquireJobSlot() {
    std::lock_guard guard(m_lock);
    if (m_runningJobs >= m_jobSlots) {
        return false;
    }
    ++m_runningJobs;
    return true;
}

void CoreBudget::ReleaseJobSlot() {
    {
        std::lock_guard guard(m_lock);
        // An extra release cannot wrap the count below zero, but it still counts as a release and
        // wakes waiters.
        if (m_runningJobs > 0) {
            --m_runningJobs;
        }
        ++m_releases;
        if (m_releaseListener) {
            m_releaseListener();
        }
    }
    m_released.notify_all();
}

unsigned CoreBudget::TryBorrow(unsigned wanted) {
    std::lock_guard guard(m_lock);
    const unsigned busy = m_runningJobs + m_borrowed;
    // Example: 4 cores, 3 running jobs, none borrowed, wanted 2: busy 3, lent min(2, 1) = 1.
    const unsigned lent = busy >= m_cores ? 0 : std::min(wanted, m_cores - busy);
    m_borrowed += lent;
    return lent;
}

void CoreBudget::GiveBack(unsigned count) {
    {
        std::lock_guard guard(m_lock);
        // Giving back more than is borrowed only brings the count to zero.
        m_borrowed -= std::min(count, m_borrowed);
        ++m_releases;
        if (m_releaseListener) {
            m_releaseListener();
        }
    }
    m_released.notify_all();
}

unsigned CoreBudget::Overcommitted() const {
    std::lock_guard guard(m_lock);
    const unsigned busy = m_runningJobs + m_borrowed;
    // Example: 4 cores, 2 jobs, 2 lent; two more jobs start: busy 6, so min(2, 2) = 2 cores go
    // back. Jobs alone above the cores ask nothing of borrowers.
    return busy > m_cores ? std::min(busy - m_cores, m_borrowed) : 0;
}

void CoreBudget::SetReleaseListener(std::function<void()> listener) {
    std::lock_guard guard(m_lock);
    m_releaseListener = std::move(listener);
}

unsigned long CoreBudget::Releases() const {
    std::lock_guard guard(m_lock);
    return m_releases;
}

void CoreBudget::WaitForRelease(unsigned long seen, std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    // The predicate covers spurious wakeups and a release that landed between Releases() and this
    // call.
    m_released.wait_for(guard, timeout, [&] { return m_releases != seen; });
}

unsigned CoreBudget::RunningJobs() const {
    std::lock_guard guard(m_lock);
    return m_runningJobs;
}

unsigned CoreBudget::BorrowedCores() const {
    std::lock_guard guard(m_lock);
    return m_borrowed;
}
