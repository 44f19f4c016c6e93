/*
 * Feeds timed activations to an ActivationGestures filter and counts how many of them start a new
 * gesture. A run in which each activation follows the one before within the interval counts as a
 * single gesture, however long the run lasts.
 */
#include "ui/ActivationGestures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct GestureCase {
    const char* name;
    std::vector<int> activationsMs; // times of the activations, from the first
    int gestures;
};

class ActivationGesturesTest : public testing::TestWithParam<GestureCase> {};

TEST_P(ActivationGesturesTest, CountsOneGesturePerRunOfCloseActivations) {
    // A gap of exactly 400 ms still continues the gesture, while 401 ms starts a new one, as the
    // AtTheIntervalExactly and TwoClicksApart cases show.
    ActivationGestures filter(milliseconds(400));
    const auto start = ActivationGestures::Clock::now();
    int gestures = 0;
    // Each time is an offset from one fixed start.
    for (const int at : GetParam().activationsMs) {
        gestures += filter.StartsGesture(start + milliseconds(at)) ? 1 : 0;
    }
    EXPECT_EQ(gestures, GetParam().gestures);
}

// The name of each case becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Runs, ActivationGesturesTest,
    testing::Values(GestureCase{"Click", {0}, 1}, GestureCase{"DoubleClickAsTwo", {0, 150}, 1},
                    GestureCase{"DoubleClickAsThree", {0, 150, 300}, 1},
                    // Each activation is measured from the one before it, not from the first.
                    GestureCase{"ChainLongerThanOneInterval", {0, 350, 700}, 1},
                    GestureCase{"TwoClicksApart", {0, 401}, 2},
                    GestureCase{"AtTheIntervalExactly", {0, 400}, 1},
                    GestureCase{"DoubleClickThenClick", {0, 100, 1000}, 2}),
    [](const testing::TestParamInfo<GestureCase>& param) { return param.param.name; });

} // namespace
