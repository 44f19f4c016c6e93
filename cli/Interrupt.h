// Ctrl-C, a hang-up or a termination request (log-out, shutdown, `kill`, `timeout`) as a request
// to stop: the first SIGINT, SIGHUP or SIGTERM sets a flag that the converter polls; a second one
// ends the program at once, as usual.
#pragma once

void InstallInterruptHandler();
bool InterruptRequested();
// The signal that asked to stop, or 0.
int InterruptSignal();
