// Alt+Enter's cycle and where the picture lands in each display state.
#include <gtest/gtest.h>

#include "display_mode.h"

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
        ViewCase{M::square_smooth, 0, 0, {0, 0, 1, 1}}));

}  // namespace
}  // namespace platform::desktop
