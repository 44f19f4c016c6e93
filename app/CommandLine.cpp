/*
 * Turns the program's arguments into a CommandLine. If the first argument is --help or --version,
 * that is the whole request. A lone unregister or startup keyword is passed on as the text
 * unchanged. Otherwise each non-empty argument is made absolute against the working folder and
 * joined with the hand-off delimiter. One argument that contains the delimiter refuses the whole
 * command line.
 */
#include "app/CommandLine.h"

#include <strings.h>
#include <vector>

namespace {

// Leading double quotes stay in front of the folder. With folder /home/a, a quote followed by
// x.mp3 becomes that quote followed by /home/a/x.mp3. An argument of quotes only, one that already
// starts with '/', or an empty working folder leaves the argument as it is.
std::string MadeAbsolute(const std::string& argument, const std::string& workingFolder) {
    std::size_t pathStart = argument.find_first_not_of('"');
    if (pathStart == std::string::npos || argument[pathStart] == '/' || workingFolder.empty())
        return argument;
    std::string folder = workingFolder.back() == '/' ? workingFolder : workingFolder + '/';
    return argument.substr(0, pathStart) + folder + argument.substr(pathStart);
}

} // namespace

bool IsCommandLineKeyword(const std::string& commandLine, const char* keyword) {
    return strcasecmp(commandLine.c_str(), keyword) == 0;
}

CommandLine ParseCommandLine(std::span<const char* const> arguments, const std::string& workingFolder) {
    CommandLine result;
    std::vector<std::string> items;
    for (const char* argument : arguments) {
        // Empty arguments are dropped first, so they count neither toward the single-keyword test
        // nor in the text.
        if (argument[0] != '\0')
            items.emplace_back(argument);
    }
    if (!items.empty() && (items.front() == "--help" || items.front() == "--version")) {
        result.request = items.front() == "--help" ? StartRequest::Help : StartRequest::Version;
        return result;
    }
    // A keyword counts only as the sole argument; next to paths it would be made absolute like a
    // file name.
    if (items.size() == 1 && (IsCommandLineKeyword(items.front(), kUnregisterKeyword) ||
                              IsCommandLineKeyword(items.front(), kStartupKeyword))) {
        result.text = items.front();
        return result;
    }
    for (const std::string& item : items) {
        // The first item that holds the delimiter is reported and the text is emptied, so nothing
        // is handed off.
        if (item.find(kHandOffDelimiter) != std::string::npos) {
            result.request = StartRequest::Refused;
            result.refusedArgument = item;
            result.text.clear();
            return result;
        }
        // The delimiter goes only between items, never before the first or after the last.
        if (!result.text.empty())
            result.text += kHandOffDelimiter;
        result.text += MadeAbsolute(item, workingFolder);
    }
    return result;
}
