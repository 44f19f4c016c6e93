#include "cli/BatchConverter.h"

#include "cli/JobFailureRecorder.h"
#include "conversion/ConversionWorker.h"
#include "conversion/CoreBudget.h"
#include "conversion/JobEngine.h"
#include "conversion/JobProgress.h"
#include "decoder/decoder.h"
#include "res/resource.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// How often the progress is shown and a stop request is looked for, at the latest.
constexpr std::chrono::milliseconds kPollInterval{200};

// The failure texts of the running jobs, kept apart from the records, which go when a job ends.
class FailureTexts {
public:
    // The text of `job`'s failure; the worker's thread fills it before the job counts as done.
    std::string& For(const ConversionJob& job) {
        std::lock_guard guard(m_lock);
        return m_texts[&job];
    }
    std::string Take(const ConversionJob& job) {
        std::lock_guard guard(m_lock);
        const auto text = m_texts.find(&job);
        if (text == m_texts.end()) {
            return {};
        }
        std::string taken = std::move(text->second);
        m_texts.erase(text);
        return taken;
    }

private:
    std::mutex m_lock;
    std::unordered_map<const ConversionJob*, std::string> m_texts;
};

// The batch as the engine walks it: the jobs in argument order, each counted as it is removed.
class BatchRows : public JobRows {
public:
    BatchRows(BatchReporter& reporter, FailureTexts& failures, BatchOutcome& outcome)
        : m_reporter(reporter), m_failures(failures), m_outcome(outcome) {}

    void Append(ConversionJob* job) { m_jobs.push_back(job); }
    int Count() const override { return static_cast<int>(m_jobs.size()); }
    ConversionJob* JobAt(int row) const override { return m_jobs[static_cast<std::size_t>(row)]; }

    void RemoveRow(int row) override {
        const ConversionJob& job = *JobAt(row);
        std::string failure = m_failures.Take(job);
        // A worker that threw reports nothing, yet its job is no conversion either.
        if (failure.empty() && job.m_bFailed != 0) {
            failure = DecoderFailureText(IDS_ERR_CONVERSION, XA_ERROR_INTERNAL);
        }
        if (!failure.empty()) {
            m_reporter.JobFailed(job.m_strSource, failure);
            ++m_outcome.failed;
        } else if (job.m_bAbort == 0) {
            ++m_outcome.converted;
        }
        if (failure.empty() && job.m_nSkippedBytes != 0) {
            m_reporter.DamageSkipped(job.m_strSource, job.m_nSkippedBytes);
        }
        m_jobs.erase(m_jobs.begin() + row);
    }

    // The jobs whose workers run, in list order, for the progress display.
    std::vector<RunningJob> Running() const {
        std::vector<RunningJob> running;
        for (ConversionJob* job : m_jobs) {
            // A worker that has just ended shows nothing rather than "pending".
            if (job->m_hThread != 0 && job->m_bDone == 0) {
                running.push_back({&job->m_strSource, ReadJobProgress(*job)});
            }
        }
        return running;
    }

private:
    BatchReporter& m_reporter;
    FailureTexts& m_failures;
    BatchOutcome& m_outcome;
    std::deque<ConversionJob*> m_jobs;
};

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
    FailureTexts failures;
    const auto budget = std::make_shared<CoreBudget>(CoreBudget::ProcessorCount(), maxRunning);
    JobEngine engine(budget, nullptr, [&failures](ConversionJob& job) {
        JobFailureRecorder::RunWorker(job, failures.For(job));
    });

    BatchOutcome outcome;
    BatchRows rows(reporter, failures, outcome);
    // Kept until the end: their names stay taken, so the batch is named as a batch without -n.
    std::vector<ConversionJob*> skippedJobs;
    for (const Mp3Source& source : sources) {
        ConversionJob* job =
            engine.AddSource(source.path, folder.iWavLoc, WavFolderKeepingStructure(folder.sWavLoc, source));
        if (skipExisting && Exists(job->m_strDest)) {
            ++outcome.skipped;
            reporter.JobSkipped(job->m_strSource, job->m_strDest);
            skippedJobs.push_back(job);
            continue;
        }
        rows.Append(job);
        engine.StartAdded(job, true);
    }
    while (rows.Count() > 0) {
        if (!outcome.interrupted && interrupted()) {
            outcome.interrupted = true;
            reporter.Stopping();
        }
        if (outcome.interrupted) {
            // Asked again at every round: a request made before a worker has started is lost.
            JobEngine::StopAllForExit(rows);
        }
        const unsigned long releasesSeen = budget->Releases();
        engine.Tick(rows);
        reporter.ShowRunning(rows.Running());
        if (rows.Count() > 0) {
            budget->WaitForRelease(releasesSeen, kPollInterval);
        }
    }
    for (ConversionJob* job : skippedJobs) {
        engine.Release(job);
    }
    SetMessageBoxService(nullptr);
    return outcome;
}
