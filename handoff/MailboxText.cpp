#include "handoff/MailboxText.h"

#include "platform/Clipboard.h"

#include <cstring>

namespace {

// Closes the clipboard on every way out of the scope, an exception included: a clipboard left
// open would turn every later sender away for good.
class OpenClipboardScope {
public:
    OpenClipboardScope() : m_open(OpenClipboard(nullptr) != FALSE) {}
    ~OpenClipboardScope() {
        if (m_open) {
            CloseClipboard();
        }
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

} // namespace

std::string BlockText(HGLOBAL block) {
    std::string text;
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
        text.assign(bytes, strnlen(bytes, GlobalSize(block)));
        GlobalUnlock(block);
    }
    return text;
}

std::string TakeMailboxText(const char* formatName) {
    const UINT format = RegisterClipboardFormatA(formatName) & 0xFFFF;
    const OpenClipboardScope clipboard;
    if (!clipboard.IsOpen()) {
        return {};
    }
    std::string text = BlockText(GetClipboardData(format));
    SetClipboardData(format, nullptr);
    return text;
}
