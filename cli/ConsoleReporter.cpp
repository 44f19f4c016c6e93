/*
 * Writes a batch's messages to the console. Failures, damage notes and the stop notice go through
 * a message box service built from the program name, while skips, progress and the summary go to
 * standard output. Progress is a block of lines redrawn in place, and m_linesShown holds the size
 * of the last block. Each other message clears that block first, so stale progress never mixes
 * with messages, and the next clear moves up exactly that many lines.
 */
#include "cli/ConsoleReporter.h"

#include "conversion/JobProgress.h"
#include "res/StringTable.h"
#include "res/resource.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::size_t TerminalColumns() {
    winsize size{};
    // The result is 0 when standard output is no terminal or its size is unknown, and a 0 width
    // means lines are not cut.
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// `text` cut to at most `columns` characters of UTF-8 (each code point taken as one column).
std::string CutToColumns(const std::string& text, std::size_t columns) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx. Every other byte starts a character.
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // The cut falls before the first character beyond `columns`. With columns 3, "héllo"
        // becomes "hél".
        if (startsCharacter && seen++ == columns) {
            return text.substr(0, i);
        }
    }
    return text;
}

void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    // Flushed at once, so the escape sequences and lines appear in the order written.
    std::fflush(stream);
}

} // namespace

ConsoleReporter::ConsoleReporter(std::string program, bool showProgress, bool quiet)
    : m_errors(std::move(program)), m_showProgress(showProgress), m_quiet(quiet) {}

void ConsoleReporter::JobFailed(const std::string& source, const std::string& text) {
    ClearProgress();
    m_errors.Show(text, 0, source);
}

void ConsoleReporter::JobSkipped(const std::string& source, const std::string& destination) {
    if (!m_quiet) {
        ClearProgress();
        Print(stdout, SkippedLine(source, destination) + '\n');
    }
}

void ConsoleReporter::FolderWithoutMp3(const std::string& folder) {
    ClearProgress();
    m_errors.Show(LoadStringResource(IDS_NO_MP3_IN_FOLDER), 0, folder);
}

void ConsoleReporter::DamageSkipped(const std::string& source, std::uint64_t bytes) {
    if (!m_quiet) {
        ClearProgress();
        m_errors.Show(DamageText(bytes), 0, source);
    }
}

std::string ConsoleReporter::DamageText(std::uint64_t bytes) {
    // Singular for one byte: "damaged data skipped (1 byte)".
    return "damaged data skipped (" + std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

void ConsoleReporter::Stopping() {
    if (!m_quiet) {
        ClearProgress();
        m_errors.Show("interrupted; stopping after the current step", 0, {});
    }
}

void ConsoleReporter::ShowRunning(const std::vector<RunningJob>& running) {
    if (!m_showProgress) {
        return;
    }
    ClearProgress();
    // One column less than the terminal, so no line ever wraps and the count of lines holds.
    const std::size_t columns = TerminalColumns();
    std::string block;
    for (const auto& job : running) {
        // On an 80-column terminal, lines are cut at 79. A width of 0 or 1 passes 0, which means
        // no limit.
        block += ProgressLine(job, columns > 1 ? columns - 1 : 0) + '\n';
    }
    Print(stdout, block);
    // Records the block's size, so the next ClearProgress moves up over exactly these lines.
    m_linesShown = running.size();
}

void ConsoleReporter::Summarize(const BatchOutcome& outcome, std::size_t total) {
    ClearProgress();
    if (!m_quiet) {
        Print(stdout, SummaryLine(outcome, total) + '\n');
    }
}

std::string ConsoleReporter::ProgressLine(const RunningJob& job, std::size_t columns) {
    const std::string status =
        job.percent ? ProgressStatusText(*job.percent) : LoadStringResource(IDS_PENDING);
    const std::string line = status + "  " + *job.source;
    return columns == 0 ? line : CutToColumns(line, columns);
}

std::string ConsoleReporter::SummaryLine(const BatchOutcome& outcome, std::size_t total) {
    // For example, 3 converted of 5 with 1 failed and 1 skipped reads "3 of 5 files converted, 1
    // failed, 1 skipped."
    std::string line = std::to_string(outcome.converted) + " of " + std::to_string(total) +
                       (total == 1 ? " file" : " files") + " converted";
    if (outcome.failed > 0) {
        line += ", " + std::to_string(outcome.failed) + " failed";
    }
    if (outcome.skipped > 0) {
        line += ", " + std::to_string(outcome.skipped) + " skipped";
    }
    if (outcome.interrupted) {
        line += ", interrupted";
    }
    return line + ".";
}

std::string ConsoleReporter::SkippedLine(const std::string& source, const std::string& destination) {
    return "skipped  " + source + "  (" + destination + " exists)";
}

void ConsoleReporter::ClearProgress() {
    if (m_linesShown == 0) {
        return;
    }
    // Back to the start of the first progress line, then erase to the end of the screen.
    Print(stdout, "\x1b[" + std::to_string(m_linesShown) + "F\x1b[J");
    // Reset, so a second clear with nothing drawn writes nothing.
    m_linesShown = 0;
}
