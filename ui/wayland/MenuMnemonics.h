// Menu texts mark their mnemonic with '&' ("E&xit Program": x); "&&" is a literal ampersand.
#pragma once

#include "res/MenuTemplate.h"

#include <span>

// The command of the first item whose mnemonic is `key`, compared without case (ASCII letters and
// digits, as the menu texts use); 0 when no item has it.
int CommandForMnemonic(std::span<const MenuItem> items, char32_t key);
