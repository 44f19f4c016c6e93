// The job engine: the rules that turn added MP3 files into running conversions, whoever shows
// them. The tray program's window and larkspur-convert both drive it: the window applies its
// decisions to the job list and the head job's controls, the converter to the console.
//
// The job list itself stays with its owner (the window's rows, in order, each with its job as
// item data); the engine walks it through JobRows. Every member runs on one thread, the one that
// owns the list; the workers share only the job records with it.
#pragma once

#include "conversion/ConversionJob.h"
#include "conversion/FileIdentity.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CoreBudget;

// The job list as its owner keeps it. Row 0 is the head.
class JobRows {
public:
    virtual ~JobRows() = default;
    virtual int Count() const = 0;
    // The row's job: null, or a record that may have lost its signature, for a row gone wrong.
    virtual ConversionJob* JobAt(int row) const = 0;
    virtual void RemoveRow(int row) = 0;
    // The tick removed the last row.
    virtual void Drained() {}
    // The row's Status text.
    virtual void ShowStatus(int /*row*/, const std::string& /*text*/) {}
    // The head job's paths and bar; empty paths and 0 once the list is empty.
    virtual void ShowHead(const std::string& /*source*/, const std::string& /*dest*/, int /*percent*/) {}
};

class JobEngine {
public:
    // Runs one job's conversion on its worker thread (by default ConversionWorker).
    using Worker = std::function<void(ConversionJob& job)>;

    // `priority` gives the Win32 priority for each worker as it starts (by default normal).
    explicit JobEngine(std::shared_ptr<CoreBudget> budget, std::function<int()> priority = nullptr,
                       Worker worker = nullptr);
    // Frees every job it still holds whose worker has ended; a job whose worker still runs keeps
    // its record, which the worker writes until it ends.
    ~JobEngine();
    JobEngine(const JobEngine&) = delete;
    JobEngine& operator=(const JobEngine&) = delete;

    // A new job for `source`, pending, with its destination named: the source's name with ".wav"
    // beside it, or in `sWavLoc` when `iWavLoc` is nonzero and `sWavLoc` not empty (that folder
    // is created first). A destination that is any live job's source or destination, however it
    // is spelled, becomes the first free "name (N).wav". The engine owns the job until Release.
    ConversionJob* AddSource(const std::string& source, int iWavLoc, const std::string& sWavLoc);
    // After the job's row is in the list: with `startNow` (jobs start as they are added) the job
    // starts at once, or as soon as a slot is free; otherwise it waits to be the head or Start.
    void StartAdded(ConversionJob* job, bool startNow);

    enum class StartResult { Started, AlreadyStarted, NoFreeSlot, NoThread };
    // Starts the job's worker unless it has one or is done, when a slot of the budget is free.
    StartResult StartJobWorker(ConversionJob* job);

    // The once-a-second walk: removes done rows (and rows without a proper job), starts the head
    // job and then, in list order, the jobs waiting for a free slot, and shows each running job's
    // percentage. An exception ends the walk; the next one starts afresh.
    void Tick(JobRows& rows);
    // Starts, in the order they came, the jobs waiting for a slot while slots are free.
    void StartWaitingJobs();
    // Called on a worker's thread whenever a slot comes free (null: no one). The listener must
    // only pass the news on to the engine's thread, which then calls StartWaitingJobs.
    void SetSlotFreedListener(std::function<void()> listener);

    // Start: the job starts now, or as soon as a slot is free; nothing for a running or done job.
    void StartJob(ConversionJob* job);
    // Stop/Abort: asks the worker to stop after its current step.
    static void StopJob(ConversionJob* job);
    // Delete (after the row is gone): the job is done and stops; its record goes once the worker
    // has ended.
    void DeleteJob(ConversionJob* job);
    // Exit: every job not done yet asked to stop, and every one without a worker marked done so
    // that it never starts. Returns the number of rows.
    static int StopAllForExit(const JobRows& rows);
    // The window's end: every job asked to stop. Returns the number of rows.
    static int AbortAll(const JobRows& rows);

    // Takes back a job whose row is gone: freed now when no worker runs for it, otherwise once its
    // worker has ended (checked at every tick).
    void Release(ConversionJob* job);

    const CoreBudget& Budget() const { return *m_budget; }

private:
    void HoldFiles(const ConversionJob* job);
    // Starts the job now when a slot is free and no other job waits for one; otherwise it waits.
    void StartWhenFree(ConversionJob* job);
    void StopWaiting(const ConversionJob* job);
    void ReleaseEndedOrphans();

    std::shared_ptr<CoreBudget> m_budget;
    std::function<int()> m_priority;
    Worker m_worker;
    // Every live job's source and destination, by each of their keys, with how many jobs use it.
    std::unordered_map<FileKey, int, FileKeyHash> m_filesInUse;
    std::unordered_map<const ConversionJob*, std::vector<FileKey>> m_keysOfJob;
    // Jobs that wait to start as soon as a slot is free, in the order they came (list order).
    std::list<ConversionJob*> m_waitingForSlot;
    std::unordered_map<const ConversionJob*, std::list<ConversionJob*>::iterator> m_waitingPlace;
    // Jobs whose rows are gone while their workers still write to them.
    std::vector<ConversionJob*> m_orphanedJobs;
};
