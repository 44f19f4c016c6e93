// The text of one clipboard mailbox, as the hand-off and the refused-name report both keep it.
#pragma once

#include "platform/GlobalMemory.h"

#include <string>

// The text of a block, up to its first zero byte and never past its end; empty for NULL.
std::string BlockText(HGLOBAL block);

// Takes the pending text of the mailbox `formatName` and leaves the mailbox empty. The clipboard
// is open only while the text is taken, and closed on every way out. Empty when another thread or
// copy has the clipboard open: the text then stays pending.
std::string TakeMailboxText(const char* formatName);
