// The program's names where the desktop shows or looks them up.
#pragma once

// The name people see: notifications, the tray's list of items.
inline constexpr char kProgramTitle[] = "Larkspur";
// The name of the desktop entry and of the icon in the icon theme, also Qt's application name.
inline constexpr char kProgramId[] = "larkspur";
