// The converter's output on the console: failures on standard error, and on a terminal a
// progress line per running job, redrawn in place, followed by a summary.
#pragma once

#include "cli/BatchConverter.h"
#include "platform/ConsoleMessageBoxService.h"

#include <cstdio>
#include <string>

class ConsoleReporter : public BatchReporter {
public:
    // `showProgress`: draw the progress lines (standard output is a terminal and not quiet).
    ConsoleReporter(std::string program, bool showProgress, bool quiet);

    void JobFailed(const std::string& source, const std::string& text) override;
    // Unless quiet: a line on standard output naming the source and the WAV file that is kept.
    void JobSkipped(const std::string& source, const std::string& destination) override;
    // A line on standard error: a given folder holds no MP3 file.
    void FolderWithoutMp3(const std::string& folder);
    // Unless quiet: a line on standard error naming the file and the bytes skipped.
    void DamageSkipped(const std::string& source, std::uint64_t bytes) override;
    // Unless quiet: a line on standard error saying that the running conversions are stopping.
    void Stopping() override;
    void ShowRunning(const std::vector<RunningJob>& running) override;
    // Clears the progress lines and, unless quiet, prints what became of the batch.
    void Summarize(const BatchOutcome& outcome, std::size_t total);

    // One progress line, at most `columns` characters wide (0: no limit).
    static std::string ProgressLine(const RunningJob& job, std::size_t columns);
    static std::string SummaryLine(const BatchOutcome& outcome, std::size_t total);
    static std::string SkippedLine(const std::string& source, const std::string& destination);
    // What DamageSkipped says about the file.
    static std::string DamageText(std::uint64_t bytes);

private:
    void ClearProgress();

    ConsoleMessageBoxService m_errors;
    bool m_showProgress;
    bool m_quiet;
    std::size_t m_linesShown = 0;
};
