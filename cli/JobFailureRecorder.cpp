/*
 * Sends message boxes by thread. A worker run through RunWorker has its messages kept as its job's
 * failure text, and other threads print to the console.
 */
#include "cli/JobFailureRecorder.h"

#include "conversion/ConversionWorker.h"
#include "platform/ConsoleMessageBoxService.h"

namespace {

// The failure text of the job whose worker runs on this thread.
thread_local std::string* t_failure = nullptr;

} // namespace

void JobFailureRecorder::RunWorker(ConversionJob& job, std::string& failure) {
    t_failure = &failure;
    ConversionWorker(&job);
    t_failure = nullptr;
}

int JobFailureRecorder::Show(const std::string& text, UINT type, const std::string& subject) {
    if (t_failure == nullptr) {
        static ConsoleMessageBoxService console;
        return console.Show(text, type, subject);
    }
    // Only the first message a job reports is kept.
    if (t_failure->empty()) {
        *t_failure = text;
    }
    return IDOK;
}
