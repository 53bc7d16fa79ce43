// Alt+Enter's cycle and where the picture lands in each display state.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display_mode.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

// The cycle runs window, stretched, stretched smooth, square, square smooth and back to the
// window. Only the window's full-screen flag is checked here, and smoothing is checked for each of
// the four other states.
TEST(DisplayCycle, StepsThroughAllFiveStatesBackToTheWindow) {
    using M = DisplayMode;
    const M order[] = {M::window, M::stretched,     M::stretched_smooth,
                       M::square, M::square_smooth, M::window};
    // There are five steps, i from 0 to 4, and i is streamed so a failure shows which step broke.
    for (int i = 0; i + 1 < 6; ++i) EXPECT_EQ(next_mode(order[i]), order[i + 1]) << i;
    EXPECT_FALSE(is_full_screen(M::window));
    EXPECT_FALSE(is_smoothed(M::stretched));
    EXPECT_TRUE(is_smoothed(M::stretched_smooth));
    EXPECT_FALSE(is_smoothed(M::square));
    EXPECT_TRUE(is_smoothed(M::square_smooth));
}

// One row of the viewport table: a label, the display state, the screen's width and height, and
// the rectangle the picture should fill.
struct ViewCase {
    const char* what;
    DisplayMode mode;
    int w, h;
    Viewport want;
    // Printing only the label gives gtest a readable parameter in failure messages.
    friend std::ostream& operator<<(std::ostream& o, const ViewCase& c) { return o << c.what; }
};

class ViewportTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewportTable, PlacesThePicture) {
    const ViewCase& c = GetParam();
    const Viewport v = viewport_for(c.mode, c.w, c.h);
    EXPECT_EQ(v.x, c.want.x);
    EXPECT_EQ(v.y, c.want.y);
    EXPECT_EQ(v.width, c.want.width);
    EXPECT_EQ(v.height, c.want.height);
}

using M = DisplayMode;
// In square the 320 by 200 picture grows by the largest whole scale both sides allow and is
// centred, with margins rounded down. 1920 by 1080 gives min(6, 5) = 5, so 1600 by 1000 at (160,
// 40). In 963 by 603 the odd margin of 3 becomes 1. Smooth scales by any fraction at 320:200, so
// 1024 by 768 gives 1024 / 1.6 = 640 high at y = 64. Below scale one, square fits the screen as
// smooth does, and a 0 by 0 screen still gets 1 by 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewportTable,
    ::testing::Values(
        ViewCase{"window", M::window, 640, 400, {0, 0, 640, 400}},
        ViewCase{"stretched", M::stretched, 1920, 1080, {0, 0, 1920, 1080}},
        ViewCase{"stretched smooth", M::stretched_smooth, 1024, 768, {0, 0, 1024, 768}},
        ViewCase{"stretched odd size", M::stretched, 641, 401, {0, 0, 641, 401}},
        // Square pixels: the largest whole scale, centred.
        ViewCase{"square 1920 x 1080", M::square, 1920, 1080, {160, 40, 1600, 1000}},
        ViewCase{"square 1024 x 768", M::square, 1024, 768, {32, 84, 960, 600}},
        ViewCase{"square at exactly four", M::square, 1280, 800, {0, 0, 1280, 800}},
        ViewCase{"square at exactly one", M::square, 320, 200, {0, 0, 320, 200}},
        ViewCase{"square one short of two", M::square, 639, 399, {159, 99, 320, 200}},
        ViewCase{
            "square wide enough for two but not high", M::square, 640, 399, {160, 99, 320, 200}},
        ViewCase{"square odd margins", M::square, 963, 603, {1, 1, 960, 600}},
        ViewCase{"square one over two", M::square, 641, 401, {0, 0, 640, 400}},
        // Smoothed: as large as fits at 320:200.
        ViewCase{"smooth 1920 x 1080", M::square_smooth, 1920, 1080, {96, 0, 1728, 1080}},
        ViewCase{"smooth 1024 x 768", M::square_smooth, 1024, 768, {0, 64, 1024, 640}},
        ViewCase{"smooth one short of two", M::square_smooth, 639, 399, {0, 0, 638, 399}},
        ViewCase{"smooth odd size", M::square_smooth, 321, 201, {0, 0, 321, 200}},
        // A screen smaller than the picture still shows it whole.
        ViewCase{"square smaller than the picture", M::square, 300, 200, {0, 6, 300, 187}},
        ViewCase{"smooth of nothing", M::square_smooth, 0, 0, {0, 0, 1, 1}}),
    testing_support::NameFromWhat());

// ---- Keeping the window in step with Alt+Enter ------------------------------------

// A window that takes `latency_ms` to carry out an enter or leave request
// and reports its new size then, as a window system does.
struct SlowWindow {
    // Flips only when a pending request comes due in run_until.
    bool full = false;
    // Set while a request is in flight; carry_out fails the test if a second request arrives
    // before it completes.
    bool pending = false;
    double done_at = 0;
    double latency_ms = 30;
    // Full screen and window differ in both sides, so every completed switch reaches DisplaySwitch
    // as a size change.
    int width() const { return full ? 1280 : 640; }
    int height() const { return full ? 800 : 400; }
};

// One burst of Alt+Enter presses made after the starting full screen, with the clock run for
// gap_ms after each press.
struct BurstCase {
    const char* what;
    int presses;
    double gap_ms;  // between two presses
    friend std::ostream& operator<<(std::ostream& o, const BurstCase& c) { return o << c.what; }
};

class AltEnterBurst : public ::testing::TestWithParam<BurstCase> {};

// Drives DisplaySwitch against SlowWindow on a 1 ms clock. At every step the picture must match
// the window's real state, and at the end requests must have caught up with the last press.
TEST_P(AltEnterBurst, EndsWithTheWindowAndThePictureInTheStateReached) {
    const BurstCase& c = GetParam();
    DisplaySwitch display(640, 400);
    SlowWindow window;
    double now = 0;
    std::string trace;
    // Plays the window system. A request made while one is pending fails the test, and so does one
    // asking for the state the window already has. Any other request completes latency_ms later.
    auto carry_out = [&](DisplaySwitch::Ask ask) {
        if (ask == DisplaySwitch::Ask::nothing) return;
        ASSERT_FALSE(window.pending) << "asked again before the last change showed" << trace;
        ASSERT_EQ(ask == DisplaySwitch::Ask::enter_full_screen, !window.full) << trace;
        window.pending = true;
        window.done_at = now + window.latency_ms;
    };
    // In each 1 ms step a request that has come due completes first and its new size goes to
    // resized, then tick may ask for a change. Both answers pass through carry_out.
    auto run_until = [&](double until) {
        while (now < until) {
            now += 1;
            if (window.pending && now >= window.done_at) {
                // This is cleared before resized is called, so a request it returns is allowed.
                window.pending = false;
                window.full = !window.full;
                carry_out(display.resized(window.width(), window.height(), now));
            }
            carry_out(display.tick(now));
            // Whatever is on its way, the picture is drawn as the window is.
            ASSERT_EQ(is_full_screen(display.shown()), window.full) << trace;
        }
    };
    // The game asks for full screen at its start.
    carry_out(display.want(DisplayMode::stretched, now));
    // 100 ms is well past the 30 ms latency, so the starting full screen is in place before the
    // first press.
    run_until(100);
    DisplayMode expected = DisplayMode::stretched;
    for (int i = 0; i < c.presses; ++i) {
        carry_out(display.cycle(now));
        expected = next_mode(expected);
        trace += " " + std::to_string(static_cast<int>(expected));
        run_until(now + c.gap_ms);
    }
    // Two seconds lets any queued switch finish, so wanted, shown and the window must then all
    // agree.
    run_until(now + 2000);
    EXPECT_EQ(display.wanted(), expected) << c.what;
    EXPECT_EQ(display.shown(), expected) << c.what;
    EXPECT_EQ(window.full, is_full_screen(expected)) << c.what;
    EXPECT_FALSE(window.pending);
}

// Starting from stretched, 4 presses reach the window, 5 return to stretched, and 6 pass through
// the window to stretched smooth. 13 presses (1 + 13 = 14, and 14 mod 5 = 4) end at square smooth.
// With 1 ms gaps every press lands while a switch is pending. 9 presses 30 ms apart end at the
// window, and 11 presses 45 ms apart end at stretched smooth.
INSTANTIATE_TEST_SUITE_P(Presses, AltEnterBurst,
                         ::testing::Values(BurstCase{"one press", 1, 1},
                                           BurstCase{"to the window at once", 4, 1},
                                           BurstCase{"back to stretched at once", 5, 1},
                                           BurstCase{"to smoothed through the window", 6, 1},
                                           BurstCase{"twice round and on", 13, 1},
                                           BurstCase{"as fast as the window switches", 9, 30},
                                           BurstCase{"a little slower than the window", 11, 45}),
                         testing_support::NameFromWhat());

// A full-screen request whose only resize keeps 640 by 400 still ends. The tick at settle_ms,
// settle_ms after the request at 0, completes it and the picture becomes stretched.
TEST(DisplaySwitchSettling, AChangeThatKeepsTheSizeCountsAsDoneAfterAWhile) {
    DisplaySwitch display(640, 400);
    EXPECT_EQ(display.cycle(0), DisplaySwitch::Ask::enter_full_screen);
    EXPECT_EQ(display.shown(), DisplayMode::window);
    // Same size again: not yet the change.
    EXPECT_EQ(display.resized(640, 400, 10), DisplaySwitch::Ask::nothing);
    EXPECT_EQ(display.tick(DisplaySwitch::settle_ms - 1), DisplaySwitch::Ask::nothing);
    EXPECT_TRUE(display.switching());
    EXPECT_EQ(display.tick(DisplaySwitch::settle_ms), DisplaySwitch::Ask::nothing);
    EXPECT_FALSE(display.switching());
    EXPECT_TRUE(display.full_screen());
    EXPECT_EQ(display.shown(), DisplayMode::stretched);
}

// A full-screen change has shown once either side of the window differs
// from the size it had when the change was asked; the same size is not it.
struct ShownCase {
    const char* what;
    int w, h;
    bool shown;
    friend std::ostream& operator<<(std::ostream& o, const ShownCase& c) { return o << c.what; }
};

class FullScreenChangeShows : public ::testing::TestWithParam<ShownCase> {};

// Enters full screen with one reported size. When that counts, it cycles back to the window: the
// full-screen size reported again does not end the leave, but 640 by 400 does.
TEST_P(FullScreenChangeShows, WhenEitherSideChanges) {
    const ShownCase& c = GetParam();
    DisplaySwitch display(640, 400);
    ASSERT_EQ(display.cycle(0), DisplaySwitch::Ask::enter_full_screen);
    EXPECT_EQ(display.resized(c.w, c.h, 10), DisplaySwitch::Ask::nothing);
    EXPECT_EQ(display.switching(), !c.shown);
    EXPECT_EQ(display.full_screen(), c.shown);
    EXPECT_EQ(display.shown(), c.shown ? DisplayMode::stretched : DisplayMode::window);
    // And back: asked from the size the window now has.
    if (!c.shown) return;
    EXPECT_EQ(display.cycle(20), DisplaySwitch::Ask::nothing);  // stretched and smoothed
    // These are square, square smooth, then the window; the last press asks to leave, and its
    // answer is not checked here.
    for (int i = 0; i < 3; ++i) display.cycle(30 + i);          // on to the window
    EXPECT_TRUE(display.switching());
    EXPECT_EQ(display.resized(c.w, c.h, 40), DisplaySwitch::Ask::nothing);
    EXPECT_TRUE(display.switching()) << "the size it left full screen from";
    EXPECT_EQ(display.resized(640, 400, 50), DisplaySwitch::Ask::nothing);
    EXPECT_FALSE(display.full_screen());
    EXPECT_EQ(display.shown(), DisplayMode::window);
}

// One differing side is enough. With neither side differing the switch stays pending, and the test
// stops after its first checks.
INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenChangeShows,
                         ::testing::Values(ShownCase{"both sides", 1280, 800, true},
                                           ShownCase{"only the width", 1280, 400, true},
                                           ShownCase{"only the height", 640, 800, true},
                                           ShownCase{"neither", 640, 400, false}),
                         testing_support::NameFromWhat());

}  // namespace
}  // namespace platform::desktop
