/*
 * Carries the names of refused arguments from later starts to the running copy through their own
 * clipboard format. ReportRefusedName appends one name for `target`, using a newline separator.
 * TakeRefusedNames reads and empties that format in one step. RefusedNameMessage words the box
 * shown for a name.
 */
#include "app/RefusedNames.h"

#include "app/HandOffSender.h"
#include "platform/Clipboard.h"
#include "res/resource.h"

#include <cstring>
#include <sstream>

namespace {

constexpr char kSeparator = '\n';

} // namespace

bool ReportRefusedName(HWND target, const std::string& name) {
    return AppendToMailbox(target, kRefusedNamesFormatName, kSeparator, name, ID_REFUSEDNAMES);
}

std::vector<std::string> TakeRefusedNames() {
    // Only the low 16 bits are kept; this same value both reads and empties the mailbox below.
    UINT format = RegisterClipboardFormatA(kRefusedNamesFormatName) & 0xFFFF;
    std::vector<std::string> names;
    if (!OpenClipboard(nullptr)) {
        return names;
    }
    HGLOBAL block = GetClipboardData(format);
    std::string text;
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
        // strnlen stops at the end of the block, so text without a terminating zero is still
        // bounded.
        text.assign(bytes, strnlen(bytes, GlobalSize(block)));
    }
    GlobalUnlock(block);
    // Setting no data empties the mailbox, so each name is taken out once.
    SetClipboardData(format, nullptr);
    // Closed before anyone shows a box, so later starts are not kept waiting on it.
    CloseClipboard();
    std::istringstream lines(text);
    // Empty pieces from doubled or trailing separators are skipped.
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
