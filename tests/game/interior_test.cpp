// Inside a house: the walls, the random bombs sent back to waiting, and
// the way out across any of the four bounds.
#include <set>
#include <utility>

#include "fixtures/screen_pictures.h"
#include "harness.h"

namespace {

// A fill colour that none of the expected pixels use, so anything the interior paints over it
// shows up.
constexpr int blank = 1;
constexpr int wall = 186;

// Each test starts with the hero inside room (50, 25) at (170, 140), which lies within the
// interior bounds of x 100 to 210 and y 100 to 150.
class InteriorTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        // The log is emptied before the house sound is opened, so house_stops sees only events
        // from the test itself.
        backend.sounds.clear();
        testing_support::paint_screen(blank);
        game::sounds.house = platform::open_sound("house.ogg");
        game::hero.inside = 1;
        game::screen.background = 14;
        game::room.x = 50;
        game::room.y = 25;
        game::hero.x = 170;
        game::hero.y = 140;
    }
    // Counts only stop events for the house sound's handle; leaving should give exactly one.
    int house_stops() const {
        int n = 0;
        for (const auto& e : backend.sounds)
            if (e.kind == platform::SoundEvent::stop && e.handle == game::sounds.house) ++n;
        return n;
    }
};

using Point = std::pair<int, int>;

// Steps each coordinate by -1, 0 or 1 until both reach the end, so it is called only for
// horizontal and vertical segments; (100, 100) to (110, 100) adds 11 points.
void add_line(std::set<Point>& out, int x1, int y1, int x2, int y2) {
    const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
    const int dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    for (int x = x1, y = y1;; x += dx, y += dy) {
        out.insert({x, y});
        if (x == x2 && y == y2) break;
    }
}

// Builds the expected picture as a set, so corners shared by two segments count once, then checks
// every pixel of the screen against it.
TEST_F(InteriorTest, DrawsTheThreeWallFramesAndTheBrokenBottomWall) {
    std::set<Point> want;
    // left, top and right frames
    add_line(want, 100, 100, 110, 100);
    add_line(want, 110, 100, 110, 150);
    add_line(want, 110, 150, 100, 150);
    add_line(want, 100, 150, 100, 100);
    // The middle frame spans x 110 to 210 between y 100 and 110, joining the two side frames.
    add_line(want, 110, 110, 210, 110);
    add_line(want, 210, 110, 210, 100);
    add_line(want, 210, 100, 110, 100);
    add_line(want, 210, 100, 210, 150);
    add_line(want, 210, 150, 220, 150);
    add_line(want, 220, 150, 220, 100);
    add_line(want, 220, 100, 210, 100);
    // the bottom wall, with the doorway from x 126 to 184 left open
    add_line(want, 100, 150, 125, 150);
    add_line(want, 185, 150, 210, 150);

    game::house_interior();

    // Every wrong pixel is counted, but only the first five are reported, so the failure output
    // stays short.
    int wrong = 0;
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x) {
            const int expected = want.count({x, y}) ? wall : blank;
            if (platform::pixel(x, y) != expected) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    EXPECT_EQ(wrong, 0);
    // Both ends of the doorway are checked by name, since an off-by-one at either end would close
    // it by one pixel.
    EXPECT_EQ(platform::pixel(126, 150), blank);
    EXPECT_EQ(platform::pixel(184, 150), blank);
}

// Both bombs start rolled and shown at (40, 50); one interior frame must set roll to 1 and shown
// to 0 while the hero stays inside.
TEST_F(InteriorTest, SendsBothRandomBombsBackToWaitingEveryFrame) {
    for (int k = 1; k <= 2; ++k) {
        game::bombPickup[k].roll = 0;
        game::bombPickup[k].shown = 1;
        game::bombPickup[k].x = 40;
        game::bombPickup[k].y = 50;
    }
    game::house_interior();
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(game::bombPickup[k].roll, 1);
        EXPECT_EQ(game::bombPickup[k].shown, 0);
    }
    EXPECT_EQ(game::hero.inside, 1);
}

struct BoundCase {
    int x, y;
    bool leaves;
};

// The bounds are inclusive: x 100 and 210 and y 100 and 150 keep the hero in, while one past any
// of them, or far out like (400, -30), takes him out.
TEST_F(InteriorTest, LeavesAcrossAnyBoundAndComesOutBelowTheDoor) {
    const BoundCase cases[] = {
        {100, 120, false}, {210, 120, false}, {150, 100, false}, {150, 150, false},
        {100, 100, false}, {210, 150, false}, {170, 140, false}, {150, 130, false},
        {99, 120, true},   {211, 120, true},  {150, 99, true},   {150, 151, true},
        {99, 99, true},    {400, -30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero at (" << c.x << ", " << c.y << ")");
        // All cases run inside one test, so SetUp is called again to reset the hero, the sound log
        // and the background before each.
        SetUp();
        game::hero.x = game::num(c.x);
        game::hero.y = game::num(c.y);
        // Both save flags start at 1, so leaving must show them cleared to 0 and staying must show
        // them kept.
        game::save.savedThisVisit = 1;
        game::save.failedThisVisit = 1;
        game::house_interior();
        if (c.leaves) {
            EXPECT_EQ(game::hero.inside, 0);
            EXPECT_EQ(game::screen.background, 2);
            // The exit point is (200, 65) whichever bound was crossed.
            EXPECT_EQ(game::hero.x, 200);
            EXPECT_EQ(game::hero.y, 65);
            EXPECT_EQ(house_stops(), 1);
            EXPECT_EQ(game::save.savedThisVisit, 0);
            EXPECT_EQ(game::save.failedThisVisit, 0);
        } else {
            EXPECT_EQ(game::hero.inside, 1);
            EXPECT_EQ(game::screen.background, 14);
            EXPECT_EQ(game::hero.x, c.x);
            EXPECT_EQ(game::hero.y, c.y);
            EXPECT_EQ(house_stops(), 0);
            EXPECT_EQ(game::save.savedThisVisit, 1);
            EXPECT_EQ(game::save.failedThisVisit, 1);
        }
        // The room never changes, whether the hero leaves or stays.
        EXPECT_EQ(game::room.x, 50);
        EXPECT_EQ(game::room.y, 25);
    }
}

// With the house sound handle set to 0, leaving across the bottom at y 151 must still move the
// hero out to (200, 65).
TEST_F(InteriorTest, LeavingWorksWithoutAHouseSound) {
    game::sounds.house = 0;
    game::hero.y = 151;
    game::house_interior();
    EXPECT_EQ(game::hero.inside, 0);
    EXPECT_EQ(game::hero.x, 200);
    EXPECT_EQ(game::hero.y, 65);
}

// A whole frame: the one in which the hero leaves shows the walls, the
// room's item and the house outside; the next one is outdoors.
TEST_F(InteriorTest, FrameOfLeavingShowsInteriorItemAndOutside) {
    game::room.x = 98;  // the boomerang's grey house
    game::boomerangItem.here = 1;
    game::hero.x = 211;
    game::hero.y = 120;
    // A whole frame runs here, not just house_interior, so the interior, the item and the outside
    // are all drawn in the same frame.
    game::run_frame();
    EXPECT_EQ(game::hero.inside, 0);
    // The interior wall is still on screen in the frame in which the hero leaves.
    EXPECT_EQ(platform::pixel(100, 100), wall);  // interior wall
    EXPECT_EQ(platform::pixel(152, 112), 0);     // the boomerang's X
    EXPECT_EQ(platform::pixel(190, 54), 8);      // the house's grey wall
    EXPECT_EQ(game::boomerangItem.here, 1);      // (200, 65) touches nothing

    // In the next frame only the outdoors is drawn, so the interior pixels turn to background 2
    // while the house wall stays 8.
    game::run_frame();
    EXPECT_EQ(platform::pixel(100, 100), 2);
    EXPECT_EQ(platform::pixel(152, 112), 2);
    EXPECT_EQ(platform::pixel(190, 54), 8);
}

}  // namespace
