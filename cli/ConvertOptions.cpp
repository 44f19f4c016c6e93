/*
 * Turns the arguments after the program name into a ConvertCommandLine that says whether to
 * convert, show help, show the version or report a usage error, and also builds the help text.
 * ParseConvertCommandLine reads the arguments once, left to right. --help and --version return as
 * soon as they are reached, and any error returns through UsageError. A run that names no file
 * ends as a usage error. ParseJobCount checks a -j value against the range from 1 to
 * kMostJobsAtOnce.
 */
#include "cli/ConvertOptions.h"

#include <charconv>

namespace {

// The largest count that -j accepts; the -j error message quotes it too.
constexpr unsigned int kMostJobsAtOnce = 1024;

// The options in the result stay at their defaults, so a caller should read only action and error
// from it.
ConvertCommandLine UsageError(std::string error) {
    ConvertCommandLine result;
    result.action = ConvertCommandLine::Action::UsageError;
    result.error = std::move(error);
    return result;
}

// Accepts only plain decimal digits: "8" gives 8, while "8x", "+8", "-1", "0", "1025", an empty
// string or a number too big for unsigned int give nothing.
std::optional<unsigned int> ParseJobCount(const std::string& text) {
    unsigned int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects text after the digits, and the zero check rejects "-j 0".
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > kMostJobsAtOnce) {
        return std::nullopt;
    }
    return value;
}

} // namespace

ConvertCommandLine ParseConvertCommandLine(const std::vector<std::string>& arguments) {
    ConvertCommandLine result;
    ConvertOptions& options = result.options;
    // Once "--" has been seen, every later argument is a file name, even one that starts with '-'.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is shorter than two characters, so it counts as a file name and not as an
        // option.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (argument.empty()) {
                return UsageError("an empty file name");
            }
            options.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help and version return at once. "--help --bogus" shows help, but "--bogus --help" has
        // already returned a usage error.
        if (argument == "--help") {
            result.action = ConvertCommandLine::Action::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = ConvertCommandLine::Action::Version;
            return result;
        }
        if (argument == "--no-clobber") {
            options.noClobber = true;
            continue;
        }
        // Any long option not matched above is an error; a long option is never read as bundled
        // short ones.
        if (argument.starts_with("--")) {
            return UsageError("unknown option '" + argument + "'");
        }
        // Walks a bundle letter by letter. For "-qj2", q sets quiet, then j takes "2" from the
        // rest of the argument.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const char option = argument[at];
            // These flags take no value, so the walk goes on to the next letter.
            if (option == 'q' || option == 'n') {
                (option == 'q' ? options.quiet : options.noClobber) = true;
                continue;
            }
            if (option != 'o' && option != 'j') {
                return UsageError(std::string("unknown option '-") + option + "'");
            }
            // The value is whatever follows the letter in this argument. If nothing follows, the
            // next argument is taken whole, even one starting with '-': "-o -q" sets the folder to
            // "-q".
            std::string value = argument.substr(at + 1);
            if (value.empty()) {
                if (i + 1 == arguments.size()) {
                    return UsageError(std::string("option '-") + option + "' needs a value");
                }
                // The pre-increment also makes the outer loop skip the argument used as the value.
                value = arguments[++i];
            }
            if (option == 'o') {
                // An empty folder name can only come from a separate empty argument, as in -o "".
                if (value.empty()) {
                    return UsageError("an empty folder name for '-o'");
                }
                options.outputFolder = value;
            } else if (const auto count = ParseJobCount(value)) {
                options.maxRunning = *count;
            } else {
                return UsageError("'-j' needs a whole number from 1 to " + std::to_string(kMostJobsAtOnce) +
                                  ", not '" + value + "'");
            }
            // The value used up the rest of this argument, so no further letters of it are read.
            break;
        }
    }
    // Checked only after all arguments are read, so "-q" alone is a usage error. Help and version
    // have already returned and are not affected.
    if (options.files.empty()) {
        return UsageError("no MP3 file given");
    }
    return result;
}

// The program name goes into the first line; the rest of the text is fixed.
std::string ConvertUsageText(const std::string& program) {
    return "Usage: " + program +
           " [-o DIR] [-j N] [-n] [-q] FILE|FOLDER...\n"
           "Converts MP3 files into WAV files (16-bit PCM at the stream's rate and channels).\n"
           "A FOLDER stands for every .mp3 file in it and its sub-folders (any case of the\n"
           "extension, hidden entries skipped), in natural name order within each folder.\n"
           "\n"
           "  -o DIR            write the WAV files into DIR, created if missing, with the\n"
           "                    structure below a given FOLDER kept (DIR/FOLDER/CD1/x.wav);\n"
           "                    without it each WAV file goes beside its MP3 file\n"
           "  -j N              convert at most N files at once (default: the number of\n"
           "                    processors); -j 1 converts one after the other, in order\n"
           "  -n, --no-clobber  skip a file whose WAV file already exists; skipped files\n"
           "                    are listed and are no failure\n"
           "  -q                print nothing but errors\n"
           "  --help            show this text\n"
           "  --version         show the version\n"
           "\n"
           "Two files that would get the same WAV name are told apart as \"name (2).wav\", ...\n"
           "Without -n an existing WAV file of that name is replaced once the new one is\n"
           "complete.\n"
           "\n"
           "Exit status: 0 when every file was converted or skipped, 1 when any failed or a\n"
           "given FOLDER holds no MP3 file, 2 for a usage error, 128 + the signal's number\n"
           "when stopped by SIGINT, SIGHUP or SIGTERM (the files written so far stay valid).\n";
}
