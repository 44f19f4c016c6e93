// StatusNotifier trays report a click as an activation, and a double click as two or three of
// them, depending on the panel. Activations that follow each other within the double-click
// interval are one gesture, so the user's double click shows or hides the window once.
#pragma once

#include <chrono>
#include <optional>

class ActivationGestures {
public:
    using Clock = std::chrono::steady_clock;

    explicit ActivationGestures(std::chrono::milliseconds doubleClickInterval);

    // True when the activation at `when` starts a new gesture; false when it continues the one
    // begun by the activations just before it.
    bool StartsGesture(Clock::time_point when);

private:
    std::chrono::milliseconds m_interval;
    std::optional<Clock::time_point> m_previous;
};
