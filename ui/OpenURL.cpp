#include "ui/OpenURL.h"

#include "ui/BrowserCommand.h"
#include "ui/DetachedProcess.h"
#include "util/RegistryKey.h"

#include <array>
#include <chrono>

namespace {

// How long xdg-open may take to say whether a browser took the address.
constexpr std::chrono::seconds kOpenerPatience{3};

// The browser command of the ".htm" file class, or an empty text when none is registered.
std::string RegisteredBrowserCommand() {
    std::array<char, kKeyDefaultSize> fileClass{};
    if (ReadKeyDefault(HKEY_CLASSES_ROOT, ".htm", fileClass.data()) != ERROR_SUCCESS) {
        return {};
    }
    const std::string commandKey = std::string(fileClass.data()) + "\\shell\\open\\command";
    std::array<char, kKeyDefaultSize> command{};
    if (ReadKeyDefault(HKEY_CLASSES_ROOT, commandKey.c_str(), command.data()) != ERROR_SUCCESS) {
        return {};
    }
    return command.data();
}

} // namespace

UrlLaunchers DesktopLaunchers() {
    return {
        // Not QDesktopServices: it counts a started xdg-open as success, even one that then fails
        // with "no method available".
        [](const std::string& url) {
            return RunOpener({"xdg-open", url}, kOpenerPatience);
        },
        StartDetachedProcess,
    };
}

bool OpenURL(const std::string& url, const UrlLaunchers& launchers) {
    if (launchers.openWithDesktop(url)) {
        return true;
    }
    const std::vector<std::string> arguments = BrowserArguments(RegisteredBrowserCommand(), url);
    return !arguments.empty() && launchers.runProgram(arguments);
}
