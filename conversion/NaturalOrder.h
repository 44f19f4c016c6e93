// The order in which people expect numbered names: "track 2" before "track 10".
#pragma once

#include <string_view>

// True when `a` sorts before `b`: runs of digits compare by their value, other bytes compare
// without regard to ASCII case; names equal that way are ordered by their bytes, so the order
// is total and the same on every run.
bool NaturalLess(std::string_view a, std::string_view b);
