// Converts a list of MP3 files with the engine's worker, at most N at once, in the order given.
#pragma once

#include "cli/DestinationFolder.h"
#include "conversion/FolderWalk.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RunningJob {
    const std::string* source;
    std::optional<double> percent; // nothing until the decoder has its input
};

// What the converter tells the user, always from the thread that called ConvertBatch.
class BatchReporter {
public:
    virtual ~BatchReporter() = default;
    virtual void JobFailed(const std::string& source, const std::string& text) = 0;
    // The job was not run: its WAV file exists and existing files are kept.
    virtual void JobSkipped(const std::string& source, const std::string& destination) = 0;
    // The file was converted, but `bytes` of damaged data inside it were skipped.
    virtual void DamageSkipped(const std::string& source, std::uint64_t bytes) = 0;
    // The batch was interrupted: the running workers have just been asked to stop.
    virtual void Stopping() = 0;
    // The jobs now running, in the order they started; called a few times a second.
    virtual void ShowRunning(const std::vector<RunningJob>& running) = 0;
};

struct BatchOutcome {
    std::size_t converted = 0;
    std::size_t failed = 0;
    bool interrupted = false; // the rest was stopped or never started
    std::size_t skipped = 0;  // left out, their WAV files kept
};

// Names every destination through the job engine (below the WAV folder in the source's
// subfolder; unique among the batch's sources and destinations, however they are spelled), with
// `skipExisting` leaves out each job whose destination exists already, creates the destination
// folders, and runs the workers, at most `maxRunning` at once, in list order. Once `interrupted`
// says so, running workers are asked to stop, no further one starts, and the call returns when
// every worker has ended, so each file written has a valid header.
BatchOutcome ConvertBatch(const std::vector<Mp3Source>& sources, const DestinationFolder& folder,
                          bool skipExisting, unsigned int maxRunning, BatchReporter& reporter,
                          const std::function<bool()>& interrupted);
