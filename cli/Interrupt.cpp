/*
 * Keeps the first stop signal's number in one atomic that the handler writes and the query
 * functions read; zero means none yet.
 */
#include "cli/Interrupt.h"

#include "platform/StopSignalHandler.h"

#include <atomic>

namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int signal) {
    int none = 0;
    // The exchange succeeds only while the value is 0, so a later signal never replaces the first.
    g_signal.compare_exchange_strong(none, signal);
}

} // namespace

void InstallInterruptHandler() {
    HandleStopSignals(OnInterrupt);
}

bool InterruptRequested() {
    return g_signal.load() != 0;
}

int InterruptSignal() {
    return g_signal.load();
}
