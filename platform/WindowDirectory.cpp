// The window directory: handles of this process's windows and of other copies' windows, the
// sockets behind them, and the delivery of posted messages.
#include "platform/FileIo.h"
#include "platform/RuntimeFolder.h"
#include "platform/SocketFileAddress.h"
#include "platform/Window.h"
#include "platform/WindowListener.h"
#include "platform/WindowMessageRecord.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct WindowHandle {
    std::string caption;
    // A window of this process: its sink and the listener that serves its socket.
    WindowMessageSink* sink = nullptr;
    std::unique_ptr<WindowListener> listener;
    // Another copy's window: the connection to it, or -1.
    int connection = -1;

    ~WindowHandle() {
        if (connection >= 0) {
            close(connection);
        }
    }
};

namespace {

std::mutex g_windowsMutex;
std::vector<std::unique_ptr<WindowHandle>> g_windows; // every live handle; guarded by g_windowsMutex

// The caption, kept to letters, digits, '.', '_' and '-'; every other byte as %XX.
std::string SocketName(const std::string& caption) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char ch : caption) {
        bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                     ch == '.' || ch == '_' || ch == '-';
        if (plain) {
            name += static_cast<char>(ch);
        } else {
            name += '%';
            name += kHex[ch >> 4];
            name += kHex[ch & 0xF];
        }
    }
    return name + ".window";
}

std::string SocketPath(const std::string& caption) {
    return RuntimePath(SocketName(caption));
}

WindowHandle* FindLive(HWND window) {
    auto found =
        std::find_if(g_windows.begin(), g_windows.end(),
                     [window](const std::unique_ptr<WindowHandle>& live) { return live.get() == window; });
    return found == g_windows.end() ? nullptr : found->get();
}

bool ConnectionIsOpen(int connection) {
    // The listener never writes, so a connection that polls readable has been closed by it.
    pollfd watched{connection, POLLIN | POLLRDHUP, 0};
    return poll(&watched, 1, 0) == 0;
}

// The socket file of a window with a given caption, and the address that reaches it.
struct WindowSocketFile {
    explicit WindowSocketFile(const std::string& caption) : path(SocketPath(caption)), address(path) {}

    // A new stream socket to connect or bind to this file; -1 when the file has no address.
    int NewSocket() const {
        return path.empty() || !address.IsValid() ? -1 : socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }

    const std::string path;
    const SocketFileAddress address;
};

// Connects to the window socket of `caption`; removes the socket when nobody listens on it.
int ConnectToWindow(const std::string& caption) {
    const WindowSocketFile file(caption);
    int connection = file.NewSocket();
    if (connection < 0) {
        return -1;
    }
    struct stat before {};
    bool existed = lstat(file.path.c_str(), &before) == 0;
    if (connect(connection, file.address.Get(), file.address.Size()) == 0) {
        return connection;
    }
    int error = errno;
    close(connection);
    struct stat now {};
    // Only the socket that refused us goes: a copy may have replaced it in the meantime.
    if (error == ECONNREFUSED && existed && lstat(file.path.c_str(), &now) == 0 &&
        now.st_ino == before.st_ino && now.st_dev == before.st_dev) {
        unlink(file.path.c_str());
    }
    return -1;
}

int ListenOn(const std::string& caption) {
    const WindowSocketFile file(caption);
    int listening = file.NewSocket();
    if (listening < 0) {
        return -1;
    }
    // The caller found no window listening here, so whatever the path holds is stale.
    unlink(file.path.c_str());
    if (bind(listening, file.address.Get(), file.address.Size()) != 0 ||
        fchmodat(AT_FDCWD, file.address.Path(), 0600, AT_SYMLINK_NOFOLLOW) != 0 ||
        listen(listening, SOMAXCONN) != 0) {
        close(listening);
        return -1;
    }
    return listening;
}

// Whether another copy's window can be sent to: its connection is open, or, when the window
// dropped it (it drops connections that stay silent), a new one could be made.
bool Reconnected(WindowHandle& window) {
    if (ConnectionIsOpen(window.connection)) {
        return true;
    }
    int connection = ConnectToWindow(window.caption);
    if (connection < 0) {
        return false;
    }
    close(window.connection);
    window.connection = connection;
    return true;
}

} // namespace

WindowDirectoryLock::WindowDirectoryLock() : m_lock(RuntimePath("windows.lock"), FileLock::Wait::Block) {}

HWND CreateWindowEntry(const std::string& caption, WindowMessageSink& sink) {
    int listening = ListenOn(caption);
    if (listening < 0) {
        return nullptr;
    }
    int stopEvent = eventfd(0, EFD_CLOEXEC);
    if (stopEvent < 0) {
        close(listening);
        return nullptr;
    }
    auto window = std::make_unique<WindowHandle>();
    window->caption = caption;
    window->sink = &sink;
    window->listener = std::make_unique<WindowListener>(listening, stopEvent, sink);
    std::lock_guard lock(g_windowsMutex);
    g_windows.push_back(std::move(window));
    return g_windows.back().get();
}

void DestroyWindowEntry(HWND window) {
    std::unique_ptr<WindowHandle> removed;
    {
        std::lock_guard lock(g_windowsMutex);
        auto found = std::find_if(g_windows.begin(), g_windows.end(), [window](const auto& live) {
            return live.get() == window && live->sink != nullptr;
        });
        if (found == g_windows.end()) {
            return;
        }
        removed = std::move(*found);
        g_windows.erase(found);
    }
    if (std::string path = SocketPath(removed->caption); !path.empty()) {
        unlink(path.c_str());
    }
    // Destroying the listener outside the lock: its thread may be inside the sink right now.
    removed.reset();
}

HWND FindWindowA(LPCSTR /*className*/, LPCSTR caption) {
    if (caption == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(g_windowsMutex);
    for (const auto& live : g_windows) {
        if (live->caption != caption) {
            continue;
        }
        if (live->sink != nullptr || ConnectionIsOpen(live->connection)) {
            return live.get();
        }
    }
    int connection = ConnectToWindow(caption);
    if (connection < 0) {
        return nullptr;
    }
    auto window = std::make_unique<WindowHandle>();
    window->caption = caption;
    window->connection = connection;
    g_windows.push_back(std::move(window));
    return g_windows.back().get();
}

BOOL IsWindow(HWND window) {
    std::lock_guard lock(g_windowsMutex);
    WindowHandle* live = FindLive(window);
    return live != nullptr && (live->sink != nullptr || Reconnected(*live));
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(g_windowsMutex);
    WindowHandle* live = FindLive(window);
    if (live == nullptr) {
        return FALSE;
    }
    if (live->sink != nullptr) {
        live->sink->PostToWindow(message, wParam, lParam);
        return TRUE;
    }
    if (!Reconnected(*live)) {
        return FALSE;
    }
    const WindowMessageRecord record = EncodeWindowMessage({message, wParam, lParam});
    if (SendFully(live->connection, record.data(), record.size())) {
        return TRUE;
    }
    // The window drops a silent connection, which can happen between the look above and the
    // send: one new connection, one more try. A record it did not take whole is never acted on.
    return Reconnected(*live) && SendFully(live->connection, record.data(), record.size()) ? TRUE : FALSE;
}
