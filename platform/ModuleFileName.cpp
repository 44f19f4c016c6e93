/*
 * Reads the /proc/self/exe link into a caller's buffer, Win32-style, or into a std::string.
 */
#include "platform/ModuleFileName.h"

#include <climits>
#include <cstring>
#include <unistd.h>

DWORD GetModuleFileNameA(HMODULE /*module*/, LPSTR fileName, DWORD size) {
    if (fileName == nullptr || size == 0) {
        return 0;
    }
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return 0;
    }
    auto copied = static_cast<DWORD>(length) < size ? static_cast<DWORD>(length) : size - 1;
    std::memcpy(fileName, path, copied);
    fileName[copied] = '\0';
    // A path of 30 characters into a size of 10 copies 9 characters, terminates them and returns
    // 10.
    return copied == static_cast<DWORD>(length) ? copied : size;
}

std::string ProgramPath() {
    constexpr DWORD kProgramPathSize = 1024;
    // Zeroed, so a failed call, which writes nothing, yields an empty string.
    char path[kProgramPathSize + 1] = {};
    GetModuleFileNameA(nullptr, path, kProgramPathSize);
    return path;
}
