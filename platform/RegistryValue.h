// One named value of a registry key: its type and its bytes as stored.
#pragma once

#include "platform/Registry.h"

#include <string>
#include <vector>

struct RegistryValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
