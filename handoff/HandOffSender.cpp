/*
 * Adds one start's text to a clipboard mailbox and then tells the running window with a posted
 * command. AppendToMailbox opens the clipboard with retries, joins the text earlier senders left
 * under the format with the new item into a fresh zero-terminated block, hands that block to the
 * clipboard and closes it, and posts only when the block was stored. HandOffText is that path for
 * the command line, with '|' and ID_HANDOFF.
 */
#include "handoff/HandOffSender.h"

#include "handoff/CommandLine.h"
#include "handoff/MailboxText.h"
#include "platform/Clipboard.h"
#include "platform/Thread.h"
#include "res/resource.h"

#include <cstring>

namespace {

constexpr int kOpenTries = 10;
constexpr unsigned int kRetryWaitMs = 1000;

// Every failed try sleeps, the last one included, so a clipboard that stays busy costs about ten
// seconds before false.
bool OpenClipboardWithRetries(HWND owner) {
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        SleepEx(kRetryWaitMs, TRUE);
    }
    return false;
}

} // namespace

bool AppendToMailbox(HWND target, const char* formatName, char separator, const std::string& item,
                     WPARAM command) {
    if (!OpenClipboardWithRetries(target)) {
        return false;
    }
    UINT format = RegisterClipboardFormatA(formatName) & 0xFFFF;
    std::string text = item;
    if (HGLOBAL pending = GetClipboardData(format)) {
        std::string earlier = BlockText(pending);
        // An absent or empty earlier text gets no separator: "/a" then "/b" gives "/a|/b", while
        // nothing then "/b" gives "/b".
        if (!earlier.empty()) {
            text = earlier + separator + item;
        }
    }
    // One byte more than the text, so the block keeps its terminating zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, text.size() + 1);
    char* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        CloseClipboard();
        return false;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // Once stored, the clipboard owns the block and frees it when closed; on failure it is still
    // ours to free. A failed registration gives format 0, which fails here.
    bool stored = SetClipboardData(format, block) != nullptr;
    if (!stored) {
        GlobalFree(block);
    }
    CloseClipboard();
    return stored && PostMessageA(target, WM_COMMAND, command, reinterpret_cast<LPARAM>(block));
}

bool HandOffText(HWND target, const std::string& commandLine) {
    if (commandLine.empty()) {
        return true;
    }
    return AppendToMailbox(target, kHandOffFormatName, kHandOffDelimiter, commandLine, ID_HANDOFF);
}
