#include "cli/BatchConverter.h"

#include "cli/JobFailureRecorder.h"
#include "conversion/ConversionJob.h"
#include "conversion/DestinationName.h"
#include "conversion/DirectoryChain.h"
#include "conversion/JobProgress.h"
#include "conversion/WorkerStart.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

// How often the progress is shown and a stop request is looked for.
constexpr std::chrono::milliseconds kPollInterval{200};

struct Completion {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t finished = 0;
};

struct Slot {
    ConversionJob job;
    std::string subfolder; // below the WAV folder
    std::string failure;
    Completion* completion = nullptr;
    bool skipped = false; // its WAV file exists and is kept
    bool started = false;
    bool finished = false; // guarded by completion->lock
    bool collected = false;
};

void RunSlot(void* argument) {
    auto& slot = *static_cast<Slot*>(argument);
    JobFailureRecorder::RunWorker(slot.job, slot.failure);
    std::lock_guard guard(slot.completion->lock);
    slot.finished = true;
    ++slot.completion->finished;
    slot.completion->changed.notify_all();
}

using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// Gives every source its destination: the naming rule, then a free name among the batch's
// destinations and sources (a source reached through another spelling of its path included).
void NameDestinations(std::vector<std::unique_ptr<Slot>>& slots, const DestinationFolder& folder) {
    std::set<FileIdentity> sourceFiles;
    for (const auto& slot : slots) {
        if (const auto identity = IdentityOf(slot->job.m_strSource)) {
            sourceFiles.insert(*identity);
        }
    }
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) {
        if (taken.contains(name)) {
            return true;
        }
        const auto identity = IdentityOf(name);
        return identity && sourceFiles.contains(*identity);
    };
    for (auto& slot : slots) {
        const std::string wavFolder =
            WavFolderKeepingStructure(folder.sWavLoc, {slot->job.m_strSource, slot->subfolder});
        slot->job.m_strDest = UniqueDestination(
            DestinationForSource(slot->job.m_strSource, folder.iWavLoc, wavFolder), isTaken);
        taken.insert(slot->job.m_strDest);
    }
}

// Slots that the workers have finished since the last call, marked as collected.
std::vector<Slot*> WaitForEnded(std::vector<std::unique_ptr<Slot>>& slots, Completion& completion,
                                std::size_t& collected, const std::function<bool()>& stopNow) {
    std::unique_lock guard(completion.lock);
    completion.changed.wait_for(guard, kPollInterval,
                                [&] { return completion.finished > collected || stopNow(); });
    std::vector<Slot*> ended;
    for (auto& slot : slots) {
        if (slot->finished && !slot->collected) {
            slot->collected = true;
            ++collected;
            ended.push_back(slot.get());
        }
    }
    return ended;
}

bool Running(const Slot& slot) {
    return slot.started && !slot.collected;
}

// Asks every running worker to stop after its current step. Asked again at every round: a
// request made before a worker has started is lost.
void StopRunning(std::vector<std::unique_ptr<Slot>>& slots) {
    for (auto& slot : slots) {
        if (Running(*slot)) {
            slot->job.m_bAbort = 1;
        }
    }
}

// The jobs still running, for the progress display.
std::vector<RunningJob> RunningJobs(std::vector<std::unique_ptr<Slot>>& slots) {
    std::vector<RunningJob> running;
    for (auto& slot : slots) {
        // A worker that has just ended shows nothing rather than "pending".
        if (Running(*slot) && slot->job.m_bDone == 0) {
            running.push_back({&slot->job.m_strSource, ReadJobProgress(slot->job)});
        }
    }
    return running;
}

// The folders the jobs to run write into, each once, when the WAV files go to a folder of their
// own; beside its source a WAV file needs none. A folder that cannot be made shows up as each
// of its workers' output failure.
void CreateDestinationFolders(const std::vector<std::unique_ptr<Slot>>& slots,
                              const DestinationFolder& folder) {
    if (!UsesOwnFolder(folder.iWavLoc, folder.sWavLoc)) {
        return;
    }
    std::set<std::string> made;
    for (const auto& slot : slots) {
        if (slot->skipped) {
            continue;
        }
        const std::string wavFolder =
            WavFolderKeepingStructure(folder.sWavLoc, {slot->job.m_strSource, slot->subfolder});
        if (made.insert(wavFolder).second) {
            CreateDirectoryChain(wavFolder.c_str());
        }
    }
}

// An existing file, or a link of any kind, at the destination.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

BatchOutcome ConvertBatch(const std::vector<Mp3Source>& sources, const DestinationFolder& folder,
                          bool skipExisting, unsigned int maxRunning, BatchReporter& reporter,
                          const std::function<bool()>& interrupted) {
    JobFailureRecorder recorder;
    SetMessageBoxService(&recorder);
    Completion completion;
    std::vector<std::unique_ptr<Slot>> slots;
    for (const auto& source : sources) {
        auto slot = std::make_unique<Slot>();
        slot->job.m_strSource = source.path;
        slot->subfolder = source.subfolder;
        slot->completion = &completion;
        slots.push_back(std::move(slot));
    }
    NameDestinations(slots, folder);
    BatchOutcome outcome;
    for (auto& slot : slots) {
        if (skipExisting && Exists(slot->job.m_strDest)) {
            slot->skipped = true;
            ++outcome.skipped;
            reporter.JobSkipped(slot->job.m_strSource, slot->job.m_strDest);
        }
    }
    CreateDestinationFolders(slots, folder);

    // Once interrupted: no further start, and every running worker asked to stop.
    const auto noticeInterrupt = [&] {
        if (outcome.interrupted || !interrupted()) {
            return;
        }
        outcome.interrupted = true;
        StopRunning(slots);
        reporter.Stopping();
    };
    std::size_t next = 0;
    std::size_t running = 0;
    std::size_t collected = 0;
    for (;;) {
        noticeInterrupt();
        for (; !outcome.interrupted && running < maxRunning && next < slots.size(); ++next) {
            Slot& slot = *slots[next];
            if (slot.skipped) {
                continue;
            }
            if (StartWorkerThread(slot.job, RunSlot, &slot) == 0) {
                reporter.JobFailed(slot.job.m_strSource, "cannot start a worker thread");
                ++outcome.failed;
                continue;
            }
            slot.started = true;
            ++running;
        }
        if (running == 0) {
            break;
        }
        const auto ended =
            WaitForEnded(slots, completion, collected, [&] { return !outcome.interrupted && interrupted(); });
        noticeInterrupt();
        if (outcome.interrupted) {
            StopRunning(slots);
        }
        for (Slot* slot : ended) {
            --running;
            if (!slot->failure.empty()) {
                reporter.JobFailed(slot->job.m_strSource, slot->failure);
                ++outcome.failed;
            } else if (slot->job.m_bAbort == 0) {
                ++outcome.converted;
            }
            if (slot->failure.empty() && slot->job.m_nSkippedBytes != 0) {
                reporter.DamageSkipped(slot->job.m_strSource, slot->job.m_nSkippedBytes);
            }
        }
        reporter.ShowRunning(RunningJobs(slots));
    }
    SetMessageBoxService(nullptr);
    return outcome;
}
