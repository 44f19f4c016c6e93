// The signals that ask a running program to stop: SIGINT (Ctrl-C), SIGHUP (a closed terminal)
// and SIGTERM (log-out, shutdown, `kill`).
#pragma once

// Runs `handler` on the first of them; reads and writes it interrupts go on undisturbed, and the
// next such signal has its default effect, so a second request ends the program at once.
void HandleStopSignals(void (*handler)(int signal));
