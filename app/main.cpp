// larkspur: the tray program. A first start becomes the running copy; later starts hand their
// files to it and end at once, without a display.
#include "app/ConverterApp.h"
#include "handoff/CommandLine.h"
#include "res/Version.h"

#include <cstdio>
#include <filesystem>
#include <span>

namespace {

constexpr char kUsage[] =
    "Usage: larkspur [FILE.mp3|FOLDER]...\n"
    "       larkspur -startup [FILE.mp3|FOLDER]... | -unregister\n"
    "       larkspur --help | --version\n"
    "\n"
    "Converts MP3 files into WAV files from the notification area. The first start stays\n"
    "running; a later start hands its files to the running copy and ends. When the job\n"
    "list empties, a desktop notification tells how many files were converted.\n"
    "\n"
    "  FILE.mp3     queue the file for conversion (relative paths are taken from here)\n"
    "  FOLDER       queue every .mp3 file in it and its sub-folders, in name order\n"
    "  -startup     start hidden in the notification area; with a copy running, show or hide\n"
    "               its window; followed by files, queue them\n"
    "  -unregister  remove the \"Make WAV File...\" entry and the start-up entries, and end\n"
    "               the running copy\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

// The folder against which ParseCommandLine resolves relative arguments. It is empty when the
// current folder cannot be read, because the non-throwing overload reports the failure in `error`.
std::string WorkingFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] is left out, so the parser sees only the arguments: `larkspur a.mp3` gives a span of
    // one element.
    CommandLine commandLine =
        ParseCommandLine(std::span<const char* const>(argv + 1, argv + argc), WorkingFolder());
    switch (commandLine.request) {
    case StartRequest::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case StartRequest::Version:
        std::printf("larkspur %s\n", LARKSPUR_VERSION);
        return 0;
    case StartRequest::Refused:
        // Said here for a terminal, and in the running copy's message box for everyone else.
        std::fprintf(stderr, "larkspur: cannot hand over \"%s\": a file name must not contain \"|\"\n",
                     commandLine.refusedArgument.c_str());
        // A refusal does not end the start here. The app is still built with the refused argument,
        // so the running copy can show the refusal too.
        break;
    case StartRequest::Run:
        break;
    }
    // Taken before the app is built, so a start that fails still exits with 2 for a refused
    // argument, whatever ExitInstance returns.
    const bool refused = commandLine.request == StartRequest::Refused;
    CConverterApp app(argc, argv, commandLine.text, commandLine.refusedArgument);
    // When InitInstance fails, Run is never reached. ExitInstance is still called, and its result
    // is the exit status unless an argument was refused.
    if (!app.InitInstance()) {
        const int status = app.ExitInstance();
        return refused ? 2 : status;
    }
    // Run's result becomes the program's exit status.
    return app.Run();
}
