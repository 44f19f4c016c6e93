// The processor cores that conversions may keep busy, shared by every job of the program.
//
// A job holds one job slot while its worker runs: the engine takes it before it starts the
// worker, and the worker gives it back as its last act (ConversionJob::m_coreBudget names the
// budget it came from). A job that gets no slot stays pending and starts when one is given back.
//
// A running job may borrow the cores that no job and no other helper uses, for helper threads
// that speed up its own conversion:
//
//     const unsigned extra = job.m_coreBudget->TryBorrow(wanted); // 0 to `wanted`, never waits
//     ... run up to `extra` helper threads ...
//     job.m_coreBudget->GiveBack(extra);
//
// A job's start never waits for borrowers: when a start takes a core that a helper holds, the
// budget counts as over-committed, and borrowers should give back Overcommitted() cores at
// their next convenient point (between segments, say). Every member is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class CoreBudget {
public:
    // `cores`: the processor cores to keep busy. `jobSlots`: at most this many jobs at once (the
    // same as `cores` unless the user asks for another figure); both at least 1.
    CoreBudget(unsigned cores, unsigned jobSlots);
    CoreBudget(const CoreBudget&) = delete;
    CoreBudget& operator=(const CoreBudget&) = delete;

    // The processors this process may run on (at least 1).
    static unsigned ProcessorCount();
    // One budget of ProcessorCount() cores and as many job slots, for the whole process.
    static std::shared_ptr<CoreBudget> ForThisMachine();

    // A slot for one more job, or false when `jobSlots` jobs already run.
    bool TryAcquireJobSlot();
    void ReleaseJobSlot();

    // Up to `wanted` cores that no job and no helper uses; how many were lent (maybe 0).
    unsigned TryBorrow(unsigned wanted);
    void GiveBack(unsigned count);
    // Borrowed cores that job starts have since claimed: give back this many when you can.
    unsigned Overcommitted() const;

    // Called on the releasing thread, under the budget's lock, whenever a slot or a core is given
    // back (null: no one). It must return at once and must not call the budget.
    void SetReleaseListener(std::function<void()> listener);

    // How many times a slot or a core was given back so far; read it before looking at the
    // jobs, then wait with it, so a give-back in between is not slept through.
    unsigned long Releases() const;
    // Waits until a slot or a core has been given back since Releases() returned `seen`, or
    // `timeout` passes.
    void WaitForRelease(unsigned long seen, std::chrono::milliseconds timeout);

    unsigned Cores() const { return m_cores; }
    unsigned JobSlots() const { return m_jobSlots; }
    unsigned RunningJobs() const;
    unsigned BorrowedCores() const;

private:
    const unsigned m_cores;
    const unsigned m_jobSlots;
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    std::function<void()> m_releaseListener;
    unsigned m_runningJobs = 0;
    unsigned m_borrowed = 0;
    unsigned long m_releases = 0; // counts give-backs, so a waiter sees one that came before it woke
};
