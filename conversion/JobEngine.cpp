#include "conversion/JobEngine.h"

#include "conversion/ConversionWorker.h"
#include "conversion/CoreBudget.h"
#include "conversion/DestinationName.h"
#include "conversion/DirectoryChain.h"
#include "conversion/JobProgress.h"
#include "conversion/WorkerStart.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// What a worker thread needs: its own copy of the worker, since the engine may go first.
struct WorkerLaunch {
    JobEngine::Worker worker;
    ConversionJob* job;
};

void RunLaunchedWorker(void* argument) {
    const std::unique_ptr<WorkerLaunch> launch(static_cast<WorkerLaunch*>(argument));
    launch->worker(*launch->job);
}

bool IsFinished(const ConversionJob* job) {
    return job == nullptr || job->m_nSignature != JOB_SIGNATURE || job->m_bDone != 0;
}

} // namespace

JobEngine::JobEngine(std::shared_ptr<CoreBudget> budget, std::function<int()> priority, Worker worker)
    : m_budget(std::move(budget)), m_priority(std::move(priority)), m_worker(std::move(worker)) {
    if (!m_worker) {
        m_worker = [](ConversionJob& job) { ConversionWorker(&job); };
    }
}

JobEngine::~JobEngine() {
    m_budget->SetReleaseListener(nullptr);
    ReleaseEndedOrphans();
}

ConversionJob* JobEngine::AddSource(const std::string& source, int iWavLoc, const std::string& sWavLoc) {
    auto job = std::make_unique<ConversionJob>();
    job->m_strSource = source;
    if (UsesOwnFolder(iWavLoc, sWavLoc)) {
        // Made before the name is chosen, so the name is compared within the real folder. A
        // folder that cannot be made shows up as the worker's output error.
        CreateDirectoryChain(sWavLoc.c_str());
    }
    // The job's own source counts among the files in use: no conversion writes into its input.
    const std::vector<FileKey> sourceKeys = FileKeysOf(source);
    const auto isTaken = [&](const std::string& path) {
        for (const FileKey& key : FileKeysOf(path)) {
            if (m_filesInUse.contains(key) ||
                std::find(sourceKeys.begin(), sourceKeys.end(), key) != sourceKeys.end()) {
                return true;
            }
        }
        return false;
    };
    job->m_strDest = UniqueDestination(DestinationForSource(source, iWavLoc, sWavLoc), isTaken);
    ConversionJob* added = job.release();
    HoldFiles(added);
    return added;
}

void JobEngine::HoldFiles(const ConversionJob* job) {
    std::vector<FileKey> keys = FileKeysOf(job->m_strSource);
    for (FileKey& key : FileKeysOf(job->m_strDest)) {
        keys.push_back(std::move(key));
    }
    for (const FileKey& key : keys) {
        ++m_filesInUse[key];
    }
    m_keysOfJob[job] = std::move(keys);
}

void JobEngine::StartAdded(ConversionJob* job, bool startNow) {
    if (startNow) {
        StartWhenFree(job);
    }
}

void JobEngine::StartWhenFree(ConversionJob* job) {
    // Behind the jobs that already wait for a slot: they go first, in the order they came.
    if (m_waitingForSlot.empty() && StartJobWorker(job) == StartResult::Started) {
        return;
    }
    if (!m_waitingPlace.contains(job)) {
        m_waitingPlace[job] = m_waitingForSlot.insert(m_waitingForSlot.end(), job);
    }
}

void JobEngine::StartWaitingJobs() {
    while (!m_waitingForSlot.empty()) {
        ConversionJob* job = m_waitingForSlot.front();
        const StartResult result = StartJobWorker(job);
        if (result == StartResult::NoFreeSlot || result == StartResult::NoThread) {
            return;
        }
        // Started, or no longer startable (running, done): out of the queue either way.
        StopWaiting(job);
    }
}

void JobEngine::StopWaiting(const ConversionJob* job) {
    if (const auto place = m_waitingPlace.find(job); place != m_waitingPlace.end()) {
        m_waitingForSlot.erase(place->second);
        m_waitingPlace.erase(place);
    }
}

void JobEngine::SetSlotFreedListener(std::function<void()> listener) {
    m_budget->SetReleaseListener(std::move(listener));
}

JobEngine::StartResult JobEngine::StartJobWorker(ConversionJob* job) {
    {
        // Done and thread are judged together, so a worker that is ending is never joined by a second.
        std::lock_guard guard(job->m_lifeLock);
        if (job->m_hThread != 0 || job->m_bDone != 0) {
            return StartResult::AlreadyStarted;
        }
    }
    if (!m_budget->TryAcquireJobSlot()) {
        return StartResult::NoFreeSlot;
    }
    // Only this thread starts workers, so the job is still idle here.
    job->m_coreBudget = m_budget;
    const ThreadHandle thread = StartWorkerThread(*job, RunLaunchedWorker, new WorkerLaunch{m_worker, job});
    if (thread == 0) {
        // No thread came, so the launch was never taken; the job waits for the next try.
        job->m_coreBudget.reset();
        m_budget->ReleaseJobSlot();
        return StartResult::NoThread;
    }
    SetThreadPriority(thread, m_priority ? m_priority() : 0);
    StopWaiting(job);
    return StartResult::Started;
}

void JobEngine::Tick(JobRows& rows) {
    try {
        int count = rows.Count();
        for (int row = 0; row < count;) {
            ConversionJob* job = rows.JobAt(row);
            if (IsFinished(job)) {
                rows.RemoveRow(row);
                --count;
                if (count == 0) {
                    rows.Drained();
                }
                // A record without the job mark is none of ours to free.
                if (job != nullptr && job->m_nSignature == JOB_SIGNATURE) {
                    try {
                        Release(job);
                    } catch (...) {
                        // The walk goes on with the next row.
                    }
                }
                continue;
            }
            if (row == 0) {
                StartJobWorker(job);
            }
            if (const auto percent = ReadJobProgress(*job)) {
                rows.ShowStatus(row, ProgressStatusText(*percent));
                if (row == 0) {
                    rows.ShowHead(job->m_strSource, job->m_strDest, static_cast<int>(*percent));
                }
            }
            ++row;
        }
        if (count == 0) {
            rows.ShowHead({}, {}, 0);
        }
        StartWaitingJobs();
        ReleaseEndedOrphans();
    } catch (...) {
        // The rest of this walk is skipped; the next tick starts afresh.
    }
}

void JobEngine::StartJob(ConversionJob* job) {
    if (job == nullptr || job->m_hThread != 0 || job->m_bDone != 0) {
        return;
    }
    StartWhenFree(job);
}

void JobEngine::StopJob(ConversionJob* job) {
    if (job != nullptr) {
        job->m_bAbort = 1;
    }
}

void JobEngine::DeleteJob(ConversionJob* job) {
    if (job == nullptr) {
        return;
    }
    job->m_bDone = 1;
    job->m_bAbort = 1;
    Release(job);
}

int JobEngine::StopAllForExit(const JobRows& rows) {
    const int count = rows.Count();
    for (int row = 0; row < count; ++row) {
        ConversionJob* job = rows.JobAt(row);
        // A job that is done already keeps its outcome: it was converted, or it failed.
        if (job != nullptr && job->m_bDone == 0) {
            job->m_bAbort = 1;
            if (job->m_hThread == 0) {
                // A pending job must never start now.
                job->m_bDone = 1;
            }
        }
    }
    return count;
}

int JobEngine::AbortAll(const JobRows& rows) {
    const int count = rows.Count();
    for (int row = 0; row < count; ++row) {
        if (ConversionJob* job = rows.JobAt(row)) {
            job->m_bAbort = 1;
        }
    }
    return count;
}

void JobEngine::Release(ConversionJob* job) {
    bool workerEnded = false;
    {
        // Taken so that a worker's last writes are over before the record goes.
        std::lock_guard guard(job->m_lifeLock);
        workerEnded = job->m_hThread == 0;
    }
    StopWaiting(job);
    if (!workerEnded) {
        m_orphanedJobs.push_back(job);
        return;
    }
    if (const auto held = m_keysOfJob.find(job); held != m_keysOfJob.end()) {
        for (const FileKey& key : held->second) {
            if (const auto use = m_filesInUse.find(key); use != m_filesInUse.end() && --use->second == 0) {
                m_filesInUse.erase(use);
            }
        }
        m_keysOfJob.erase(held);
    }
    delete job;
}

void JobEngine::ReleaseEndedOrphans() {
    for (ConversionJob* job : std::exchange(m_orphanedJobs, {})) {
        Release(job);
    }
}
