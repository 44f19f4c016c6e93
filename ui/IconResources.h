// The program's icons by resource id: IDI_MAIN (16, 32 and 48 pixels) and IDI_TRAY (kTrayIconSides).
#pragma once

#include <QIcon>

// The sizes the tray picture is drawn at: panels are 16 to 48 pixels high, and a tray scales the
// nearest one.
inline constexpr int kTrayIconSides[] = {16, 22, 24, 32, 48};

// An empty icon for an id the program has no picture for.
QIcon LoadIconResource(int id);
