// One MP3 file that waits to be, or is being, converted into one WAV file. A job is the item
// data of one row of the job list; the UI thread and the job's worker thread share it.
#pragma once

#include "decoder/decoder.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CoreBudget;

inline constexpr std::uint32_t JOB_SIGNATURE = 2112;

struct ConversionJob {
    ConversionJob();
    ~ConversionJob();
    ConversionJob(const ConversionJob&) = delete;
    ConversionJob& operator=(const ConversionJob&) = delete;

    std::atomic<std::uint32_t> m_nSignature{JOB_SIGNATURE};
    // Nonzero while a worker runs for the job.
    std::atomic<ThreadHandle> m_hThread{0};
    // Written by the worker and read by the queue tick, both only while holding m_lifeLock.
    XA_DecoderInfo* m_pDecoder = nullptr;
    // Set once before any worker exists; read-only afterwards.
    std::string m_strSource;
    std::string m_strDest;
    std::atomic<int> m_bAbort{0};
    std::atomic<int> m_bDone{0};
    // Bytes of damaged data that the conversion skipped; written by the worker before it ends.
    std::atomic<std::uint64_t> m_nSkippedBytes{0};
    // Set by the worker when its conversion failed (and the failure was reported), before done.
    std::atomic<int> m_bFailed{0};

    // The budget whose job slot the worker holds: set before the worker starts, given back and
    // cleared by the worker under m_lifeLock before it marks the job done.
    std::shared_ptr<CoreBudget> m_coreBudget;

    // Held by the worker while it creates, closes or deletes its decoder and while it makes its
    // last writes (done, no thread); held by the UI thread while it reads progress, decides to
    // start a worker, or frees a done job. It rules out the three end-of-life races between them.
    std::mutex m_lifeLock;
};
