#include "app/StopSignals.h"

#include "platform/StopSignalHandler.h"

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes a byte that the UI thread's notifier reads.
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int /*signal*/) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool WatchStopSignals(QObject& owner, std::function<void()> onStop) {
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [onStop = std::move(onStop)] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        onStop();
    });
    HandleStopSignals(OnStopSignal);
    return true;
}
