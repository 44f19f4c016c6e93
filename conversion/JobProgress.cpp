/*
 * Turns a decoder's input position and size into a capped percentage and a status string.
 * ReadJobProgress reads both counters while holding the job's life lock.
 */
#include "conversion/JobProgress.h"

#include "res/StringTable.h"
#include "res/resource.h"

#include <charconv>
#include <mutex>

double ProgressPercent(std::uint64_t position, std::uint64_t total) {
    // The extra 1 keeps a total of 0 from dividing by zero. With total 999 and position 500: 500 /
    // 1000 * 100 = 50.0.
    const double percent = static_cast<double>(position) / (static_cast<double>(total) + 1.0) * 100.0;
    return percent > 100.0 ? 100.0 : percent;
}

std::string ProgressStatusText(double percent) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 1);
    std::string text(digits, written.ptr);
    text += "% ";
    text += LoadStringResource(IDS_COMPLETE);
    return text;
}

std::optional<double> ReadJobProgress(ConversionJob& job) {
    std::lock_guard guard(job.m_lifeLock);
    if (job.m_pDecoder == nullptr) {
        return std::nullopt;
    }
    const XA_InputInfo* input = job.m_pDecoder->input.load();
    if (input == nullptr) {
        return std::nullopt;
    }
    return ProgressPercent(input->position.load(), input->size.load());
}
