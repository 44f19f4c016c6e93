// Waiting for a condition that another thread or process brings about, with a bound so that a
// fault fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <thread>

// Polls `condition` every `interval` until it holds (true) or `bound` has passed (false).
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(30),
                std::chrono::milliseconds interval = std::chrono::milliseconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}
