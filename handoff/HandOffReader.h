// The receiving side of the hand-off: takes every pending item out of the clipboard mailbox.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Takes the pending text out of the clipboard mailbox and closes the clipboard, then passes every
// item to `addItem` in the order the senders wrote them (an item starting with '/' exactly as
// written; any other with the double quotes at both ends removed; empty items and items of quotes
// only skipped). A sender arriving meanwhile finds the clipboard free. When the clipboard cannot
// be opened nothing is taken, and the next call finds the items still pending. When `addItem`
// throws, the items not yet added are lost.
void TakeHandOffItems(const std::function<void(const std::string& path)>& addItem);

// The items of one hand-off text, as TakeHandOffItems hands them out.
void ForEachHandOffItem(std::string_view text, const std::function<void(const std::string& path)>& addItem);
