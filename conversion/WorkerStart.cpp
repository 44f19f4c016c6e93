/*
 * Starts a job's worker thread, defaulting to ConversionWorker on the job, and stores the handle
 * under the job's life lock.
 */
#include "conversion/WorkerStart.h"

#include "conversion/ConversionWorker.h"

#include <mutex>

ThreadHandle StartWorkerThread(ConversionJob& job, ThreadFunction function, void* argument) {
    if (function == nullptr) {
        function = ConversionWorker;
        argument = &job;
    }
    std::lock_guard guard(job.m_lifeLock);
    job.m_hThread = BeginThread(function, argument);
    return job.m_hThread;
}
