// Names that a start could not hand over ("|" in them would split them in two), reported to the
// running copy, which says so in a message box: a start from a file manager has no terminal.
#pragma once

#include "platform/Window.h"

#include <string>
#include <vector>

// The clipboard format that carries the reported names, one a line.
inline constexpr char kRefusedNamesFormatName[] = "LarkspurRefusedFormat";

// Adds `name` to the reported names and posts WM_COMMAND ID_REFUSEDNAMES to `target`; false when
// that failed.
bool ReportRefusedName(HWND target, const std::string& name);

// Every name reported and not yet taken, oldest first; the mailbox is empty afterwards. Nothing
// when the clipboard is busy: the names then wait for the next report's command.
std::vector<std::string> TakeRefusedNames();

// The message box's text for one name: the name and why it was not added.
std::string RefusedNameMessage(const std::string& name);
