#include "ui/ActivationGestures.h"

ActivationGestures::ActivationGestures(std::chrono::milliseconds doubleClickInterval)
    : m_interval(doubleClickInterval) {}

bool ActivationGestures::StartsGesture(Clock::time_point when) {
    // Measured from the previous activation, not the gesture's first one: a panel that sends three
    // activations for a double click spreads them over more than one interval.
    const bool starts = !m_previous || when - *m_previous > m_interval;
    m_previous = when;
    return starts;
}
