/*
 * Reports names a start refused through a second mailbox whose items are separated by line feeds;
 * the running copy takes every pending name in one go and builds one message per name.
 */
#include "handoff/RefusedNames.h"

#include "handoff/HandOffSender.h"
#include "handoff/MailboxText.h"
#include "res/resource.h"

#include <sstream>

namespace {

constexpr char kSeparator = '\n';

} // namespace

bool ReportRefusedName(HWND target, const std::string& name) {
    return AppendToMailbox(target, kRefusedNamesFormatName, kSeparator, name, ID_REFUSEDNAMES);
}

std::vector<std::string> TakeRefusedNames() {
    // Taken before anyone shows a box, so later starts are not kept waiting on the clipboard.
    const std::string text = TakeMailboxText(kRefusedNamesFormatName);
    std::vector<std::string> names;
    std::istringstream lines(text);
    // Empty pieces are dropped: "a\n\nb" yields "a", "" and "b", and only the two names are kept.
    for (std::string name; std::getline(lines, name, kSeparator);) {
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

std::string RefusedNameMessage(const std::string& name) {
    return "\"" + name + "\" was not added: a file name that contains \"|\" cannot be converted.";
}
