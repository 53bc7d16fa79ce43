// Alt+Enter's cycle and where the picture lands in each display state.
#include <gtest/gtest.h>

#include <string>

#include "display_mode.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

TEST(DisplayCycle, StepsThroughAllFiveStatesBackToTheWindow) {
    using M = DisplayMode;
    const M order[] = {M::window, M::stretched, M::stretched_smooth, M::square,
                       M::square_smooth, M::window};
    for (int i = 0; i + 1 < 6; ++i) EXPECT_EQ(next_mode(order[i]), order[i + 1]) << i;
    EXPECT_FALSE(is_full_screen(M::window));
    EXPECT_FALSE(is_smoothed(M::stretched));
    EXPECT_TRUE(is_smoothed(M::stretched_smooth));
    EXPECT_FALSE(is_smoothed(M::square));
    EXPECT_TRUE(is_smoothed(M::square_smooth));
}

struct ViewCase {
    DisplayMode mode;
    int w, h;
    Viewport want;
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
INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewportTable,
    ::testing::Values(
        ViewCase{M::window, 640, 400, {0, 0, 640, 400}},
        ViewCase{M::stretched, 1920, 1080, {0, 0, 1920, 1080}},
        ViewCase{M::stretched_smooth, 1024, 768, {0, 0, 1024, 768}},
        // Square pixels: the largest whole scale, centred.
        ViewCase{M::square, 1920, 1080, {160, 40, 1600, 1000}},
        ViewCase{M::square, 1024, 768, {32, 84, 960, 600}},
        ViewCase{M::square, 1280, 800, {0, 0, 1280, 800}},
        // Smoothed: as large as fits at 320:200.
        ViewCase{M::square_smooth, 1920, 1080, {96, 0, 1728, 1080}},
        ViewCase{M::square_smooth, 1024, 768, {0, 64, 1024, 640}},
        // A screen smaller than the picture still shows it whole.
        ViewCase{M::square, 300, 200, {0, 6, 300, 187}},
        ViewCase{M::square_smooth, 0, 0, {0, 0, 1, 1}}),
    ([](const auto& info) {  // "square_1024x768"
        const char* const modes[] = {"window", "stretched", "stretched_smooth", "square",
                                     "square_smooth"};
        const ViewCase& c = info.param;
        return modes[static_cast<int>(c.mode)] + ("_" + std::to_string(c.w)) + "x" +
               std::to_string(c.h);
    }));

// ---- Keeping the window in step with Alt+Enter ------------------------------------

// A window that takes `latency_ms` to carry out an enter or leave request
// and reports its new size then, as a window system does.
struct SlowWindow {
    bool full = false;
    bool pending = false;
    double done_at = 0;
    double latency_ms = 30;
    int width() const { return full ? 1280 : 640; }
    int height() const { return full ? 800 : 400; }
};

struct BurstCase {
    const char* what;
    int presses;
    double gap_ms;  // between two presses
};

class AltEnterBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(AltEnterBurst, EndsWithTheWindowAndThePictureInTheStateReached) {
    const BurstCase& c = GetParam();
    DisplaySwitch display(640, 400);
    SlowWindow window;
    double now = 0;
    std::string trace;
    auto carry_out = [&](DisplaySwitch::Ask ask) {
        if (ask == DisplaySwitch::Ask::nothing) return;
        ASSERT_FALSE(window.pending) << "asked again before the last change showed" << trace;
        ASSERT_EQ(ask == DisplaySwitch::Ask::enter_full_screen, !window.full) << trace;
        window.pending = true;
        window.done_at = now + window.latency_ms;
    };
    auto run_until = [&](double until) {
        while (now < until) {
            now += 1;
            if (window.pending && now >= window.done_at) {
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
    run_until(100);
    DisplayMode expected = DisplayMode::stretched;
    for (int i = 0; i < c.presses; ++i) {
        carry_out(display.cycle(now));
        expected = next_mode(expected);
        trace += " " + std::to_string(static_cast<int>(expected));
        run_until(now + c.gap_ms);
    }
    run_until(now + 2000);
    EXPECT_EQ(display.wanted(), expected) << c.what;
    EXPECT_EQ(display.shown(), expected) << c.what;
    EXPECT_EQ(window.full, is_full_screen(expected)) << c.what;
    EXPECT_FALSE(window.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, AltEnterBurst,
    ::testing::Values(BurstCase{"one press", 1, 1}, BurstCase{"to the window at once", 4, 1},
                      BurstCase{"back to stretched at once", 5, 1},
                      BurstCase{"to smoothed through the window", 6, 1},
                      BurstCase{"twice round and on", 13, 1},
                      BurstCase{"as fast as the window switches", 9, 30},
                      BurstCase{"a little slower than the window", 11, 45}),
    testing_support::NameFromWhat());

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

}  // namespace
}  // namespace platform::desktop
