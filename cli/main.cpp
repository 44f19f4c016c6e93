// larkspur-convert: converts MP3 files into WAV files without a window, with the same naming,
// folder creation, worker and decoder as the tray program.
#include "cli/BatchConverter.h"
#include "cli/ConsoleReporter.h"
#include "cli/ConvertOptions.h"
#include "cli/DestinationFolder.h"
#include "cli/Interrupt.h"
#include "conversion/CoreBudget.h"
#include "conversion/FolderWalk.h"
#include "res/Version.h"

#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Stopped by a signal: 128 + its number, as a shell reports a program that a signal ended.
constexpr int kExitSignalBase = 128;

constexpr const char* kProgram = "larkspur-convert";

// The MP3 files the arguments stand for, in their order; each given folder without any is reported.
std::vector<Mp3Source> SourcesOfArguments(const std::vector<std::string>& arguments,
                                          ConsoleReporter& reporter, bool& folderWithoutMp3) {
    std::vector<Mp3Source> sources;
    for (const std::string& argument : arguments) {
        std::vector<Mp3Source> found = SourcesForGivenPath(argument);
        if (found.empty()) {
            reporter.FolderWithoutMp3(argument);
            folderWithoutMp3 = true;
        }
        sources.insert(sources.end(), std::make_move_iterator(found.begin()),
                       std::make_move_iterator(found.end()));
    }
    return sources;
}

} // namespace

int main(int argc, char** argv) {
    const ConvertCommandLine commandLine =
        ParseConvertCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.action) {
    case ConvertCommandLine::Action::Help:
        std::fputs(ConvertUsageText(kProgram).c_str(), stdout);
        return kExitConverted;
    case ConvertCommandLine::Action::Version:
        std::printf("%s %s\n", kProgram, LARKSPUR_VERSION);
        return kExitConverted;
    case ConvertCommandLine::Action::UsageError:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                     commandLine.error.c_str(), kProgram);
        return kExitUsage;
    case ConvertCommandLine::Action::Convert:
        break;
    }

    const ConvertOptions& options = commandLine.options;
    InstallInterruptHandler();
    ConsoleReporter reporter(kProgram, !options.quiet && isatty(STDOUT_FILENO) != 0, options.quiet);
    bool folderWithoutMp3 = false;
    const std::vector<Mp3Source> sources = SourcesOfArguments(options.files, reporter, folderWithoutMp3);
    const BatchOutcome outcome =
        ConvertBatch(sources, ChooseDestinationFolder(options.outputFolder), options.noClobber,
                     options.maxRunning != 0 ? options.maxRunning : CoreBudget::ProcessorCount(), reporter,
                     InterruptRequested);
    reporter.Summarize(outcome, sources.size());
    if (outcome.interrupted) {
        return kExitSignalBase + InterruptSignal();
    }
    return outcome.failed > 0 || folderWithoutMp3 ? kExitFailed : kExitConverted;
}
