// The clipboard's open state and the blocks it owns while open.
#include "platform/Clipboard.h"

#include "platform/ClipboardMailbox.h"
#include "platform/FileLock.h"
#include "platform/RuntimeFolder.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Set while this process has the clipboard open and cleared by CloseClipboard; all access goes
// through g_clipboardMutex.
struct OpenClipboardState {
    std::unique_ptr<FileLock> lock;   // held while the clipboard is open
    std::vector<HGLOBAL> ownedBlocks; // handed out by Get or taken over by Set; freed at close
};

std::mutex g_clipboardMutex;
OpenClipboardState g_clipboard; // guarded by g_clipboardMutex

// One file per format: 0xC001 gives "clipboard-C001.block". Callers check IsFormat first, so at
// most four hex digits are written.
std::string MailboxPath(UINT format) {
    char name[32];
    std::snprintf(name, sizeof name, "clipboard-%04X.block", format);
    return RuntimePath(name);
}

bool IsOpen() {
    return g_clipboard.lock != nullptr;
}

// Zero is what a failed registration returns, so it never reaches a mailbox file.
bool IsFormat(UINT format) {
    return format != 0 && format <= 0xFFFF;
}

} // namespace

BOOL OpenClipboard(HWND /*owner*/) {
    std::lock_guard guard(g_clipboardMutex);
    // A second open from this process fails here without touching the lock file.
    if (IsOpen()) {
        return FALSE;
    }
    // DontBlock makes a busy clipboard fail at once instead of waiting; the senders' own retries
    // do the waiting.
    auto lock = std::make_unique<FileLock>(RuntimePath("clipboard.lock"), FileLock::Wait::DontBlock);
    if (!lock->IsLocked()) {
        return FALSE;
    }
    g_clipboard.lock = std::move(lock);
    return TRUE;
}

BOOL CloseClipboard() {
    std::lock_guard guard(g_clipboardMutex);
    if (!IsOpen()) {
        return FALSE;
    }
    // Blocks from Get and Set are freed here, so none of them may be used after closing.
    for (HGLOBAL block : g_clipboard.ownedBlocks) {
        GlobalFree(block);
    }
    g_clipboard.ownedBlocks.clear();
    g_clipboard.lock.reset();
    return TRUE;
}

HGLOBAL GetClipboardData(UINT format) {
    std::lock_guard guard(g_clipboardMutex);
    if (!IsOpen() || !IsFormat(format)) {
        return nullptr;
    }
    // Each call reads a fresh copy from the file; two calls give two blocks, both freed at close.
    HGLOBAL block = ReadMailbox(MailboxPath(format));
    if (block != nullptr) {
        g_clipboard.ownedBlocks.push_back(block);
    }
    return block;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL block) {
    std::lock_guard guard(g_clipboardMutex);
    if (!IsOpen() || !IsFormat(format)) {
        return nullptr;
    }
    std::string path = MailboxPath(format);
    // Removing the mailbox also returns NULL, so the caller cannot tell it from a failure.
    if (block == nullptr) {
        std::remove(path.c_str());
        return nullptr;
    }
    // A refused block is not recorded, so it stays the caller's to free.
    if (GlobalSize(block) > kMaxClipboardBlockSize || !WriteMailbox(path, block)) {
        return nullptr;
    }
    g_clipboard.ownedBlocks.push_back(block);
    return block;
}
