#include "ui/wayland/StandInClicks.h"

#include "platform/Window.h"

StandInClicks::StandInClicks(std::uint32_t doubleClickIntervalMs) : m_intervalMs(doubleClickIntervalMs) {}

std::optional<LPARAM> StandInClicks::Press(Button button, std::uint32_t timeMs) {
    if (button != Button::Left) {
        // A right or other press breaks a pending left pair.
        m_firstLeftPressMs.reset();
        if (button == Button::Right) {
            return WM_RBUTTONDOWN;
        }
        return std::nullopt;
    }
    // Unsigned subtraction keeps the distance right across the clock's wrap.
    if (m_firstLeftPressMs && timeMs - *m_firstLeftPressMs <= m_intervalMs) {
        m_firstLeftPressMs.reset();
        return WM_LBUTTONDBLCLK;
    }
    m_firstLeftPressMs = timeMs;
    return WM_LBUTTONDOWN;
}
