// The stand-in's pointer presses as the mouse messages a notification icon reports: a left press
// is WM_LBUTTONDOWN, a left press within the double-click interval of the one before is
// WM_LBUTTONDBLCLK in its place, and a right press is WM_RBUTTONDOWN. A third quick press starts
// a new click, as it does on Windows.
#pragma once

#include "platform/Win32Types.h"

#include <cstdint>
#include <optional>

class StandInClicks {
public:
    enum class Button { Left, Right, Other };

    explicit StandInClicks(std::uint32_t doubleClickIntervalMs);

    // The message for a press at `timeMs` (the compositor's millisecond clock, which wraps), or
    // none for a button the icon does not report.
    std::optional<LPARAM> Press(Button button, std::uint32_t timeMs);

private:
    std::uint32_t m_intervalMs;
    std::optional<std::uint32_t> m_firstLeftPressMs; // a left press that may become a double-click
};
