#include "handoff/CommandLine.h"

#include "text/TextOperations.h"

#include <strings.h>
#include <vector>

namespace {

// On this system an argument arrives without shell quoting, so a double quote in it is part of
// the file's name. Every item handed over is absolute, so it starts with '/', which tells the
// reader that the item is a name as it stands, quotes and all.
std::string MadeAbsolute(const std::string& argument, const std::string& workingFolder) {
    if (argument.front() == '/' || workingFolder.empty()) {
        return argument;
    }
    std::string folder = workingFolder;
    AppendCharIfMissing(folder, '/');
    return folder + argument;
}

} // namespace

bool IsCommandLineKeyword(const std::string& commandLine, const char* keyword) {
    return strcasecmp(commandLine.c_str(), keyword) == 0;
}

CommandLine ParseCommandLine(std::span<const char* const> arguments, const std::string& workingFolder) {
    CommandLine result;
    std::vector<std::string> items;
    for (const char* argument : arguments) {
        if (argument[0] != '\0') {
            items.emplace_back(argument);
        }
    }
    if (!items.empty() && (items.front() == "--help" || items.front() == "--version")) {
        result.request = items.front() == "--help" ? StartRequest::Help : StartRequest::Version;
        return result;
    }
    if (items.size() == 1 && (IsCommandLineKeyword(items.front(), kUnregisterKeyword) ||
                              IsCommandLineKeyword(items.front(), kStartupKeyword))) {
        result.text = items.front();
        return result;
    }
    // A launcher's "-startup %F" given files: they are handed over like any others.
    if (items.size() > 1 && IsCommandLineKeyword(items.front(), kStartupKeyword)) {
        items.erase(items.begin());
    }
    for (const std::string& item : items) {
        if (item.find(kHandOffDelimiter) != std::string::npos) {
            result.request = StartRequest::Refused;
            result.refusedArgument = item;
            result.text.clear();
            return result;
        }
        if (!result.text.empty()) {
            result.text += kHandOffDelimiter;
        }
        result.text += MadeAbsolute(item, workingFolder);
    }
    return result;
}
