// SIGINT, SIGHUP and SIGTERM (Ctrl-C, a closed terminal, log-out, shutdown, `kill`) for the
// running copy: the first one runs `onStop` on the UI thread, so the program can end as after
// Exit, with its conversions stopped after their current step; a second one has its default
// effect and ends the program at once.
#pragma once

#include <functional>

class QObject;

// Watches for the signals from now on, for as long as `owner` lives. False when that cannot be
// set up (the signals then keep their default effect).
bool WatchStopSignals(QObject& owner, std::function<void()> onStop);
