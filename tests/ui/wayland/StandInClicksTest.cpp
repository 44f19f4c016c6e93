/*
 * Feeds timed button presses to StandInClicks and compares the messages it reports with each
 * case's list, leaving out presses that yield no value. The cases show how the double-click
 * window, other buttons and the clock's wrap decide between a press and a double-click.
 */
#include "ui/wayland/StandInClicks.h"

#include "platform/Window.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using Button = StandInClicks::Button;

// One press: the button and the compositor's millisecond timestamp.
struct Press {
    Button button;
    std::uint32_t timeMs;
};

struct ClicksCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<LPARAM> messages; // one per reported press, in order
    friend void PrintTo(const ClicksCase& c, std::ostream* out) { *out << c.name; }
};

class StandInClicksTest : public testing::TestWithParam<ClicksCase> {};

TEST_P(StandInClicksTest, ReportsPressesAsATrayIconDoes) {
    // A 400 ms interval: a second left press at most 400 ms after the first reports
    // WM_LBUTTONDBLCLK, as the cases at 1150, 1400 and 1401 ms show.
    StandInClicks clicks(400);
    std::vector<LPARAM> messages;
    for (const Press& press : GetParam().presses) {
        if (const auto message = clicks.Press(press.button, press.timeMs)) {
            messages.push_back(*message);
        }
    }
    EXPECT_EQ(messages, GetParam().messages);
}

// From 0xFFFFFF00 to 100 the unsigned difference is 256 + 100 = 356 ms, within the interval, so
// the press after the wrap still makes a double-click.
constexpr std::uint32_t kNearWrap = 0xFFFFFF00u;

// The middle-button case shows that an unreported press still breaks a pending double-click.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StandInClicksTest,
    testing::Values(
        ClicksCase{"LeftPress", {{Button::Left, 1000}}, {WM_LBUTTONDOWN}},
        ClicksCase{
            "DoubleClick", {{Button::Left, 1000}, {Button::Left, 1150}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        ClicksCase{"AtTheIntervalExactly",
                   {{Button::Left, 1000}, {Button::Left, 1400}},
                   {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        ClicksCase{"TooSlow", {{Button::Left, 1000}, {Button::Left, 1401}}, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        // A third quick press starts a new click rather than a second double-click.
        ClicksCase{"TripleClick",
                   {{Button::Left, 1000}, {Button::Left, 1100}, {Button::Left, 1200}},
                   {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
        ClicksCase{"RightPress", {{Button::Right, 1000}}, {WM_RBUTTONDOWN}},
        // Another button between two left presses breaks the double-click.
        ClicksCase{"RightBetween",
                   {{Button::Left, 1000}, {Button::Right, 1050}, {Button::Left, 1100}},
                   {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONDOWN}},
        ClicksCase{"MiddleIsNotReported",
                   {{Button::Left, 1000}, {Button::Other, 1050}, {Button::Left, 1100}},
                   {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        // The compositor's millisecond clock wraps after 49 days.
        ClicksCase{"AcrossTheClocksWrap",
                   {{Button::Left, kNearWrap}, {Button::Left, 100}},
                   {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}}),
    [](const testing::TestParamInfo<ClicksCase>& param) { return param.param.name; });

} // namespace
