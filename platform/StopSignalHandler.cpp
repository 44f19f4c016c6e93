/*
 * Installs one handler for all three stop signals; SA_RESETHAND restores a signal's default once
 * it has fired.
 */
#include "platform/StopSignalHandler.h"

#include <csignal>
#include <initializer_list>

void HandleStopSignals(void (*handler)(int signal)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        sigaction(signal, &action, nullptr);
    }
}
