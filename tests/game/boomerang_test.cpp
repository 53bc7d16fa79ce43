// The boomerang: flight by the current facing, turn and end, the X, kills.
#include <string>
#include <vector>

#include "harness.h"

namespace {

using testing_support::screen_shows;

class BoomerangTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        game::hero.x = 100;
        game::hero.y = 100;
        for (int k = 1; k <= 8; ++k) {
            game::enemy[k].x = 1000;
            game::enemy[k].y = 1000;
        }
    }

    void thrown(float facing, float bx, float by, float returning = 0) {
        game::hero.facing = facing;
        game::boomerang.active = 1;
        game::boomerang.returning = returning;
        game::boomerang.x = bx;
        game::boomerang.y = by;
    }

    // Runs the flight to its end; the positions on the moving axis, one per
    // frame drawn, and the frame in which it turned (0: never).
    std::vector<float> fly(bool along_x, int* turned = nullptr) {
        std::vector<float> at;
        while (game::boomerang.active == 1 && at.size() < 1000) {
            const float was = game::boomerang.returning;
            game::boomerang_update();
            at.push_back(along_x ? game::boomerang.x : game::boomerang.y);
            if (turned && was == 0 && game::boomerang.returning == 1) *turned = int(at.size());
        }
        return at;
    }
};

TEST_F(BoomerangTest, FlightOfAStillHeroByFacing) {
    struct Case {
        float facing;
        float bx, by;  // start point as key k sets it
        float first;
        int turn_frame;
        float turn_at;
        int frames;
        float end_at;
    } cases[] = {
        {1, 100, 100, 99, 30, 70, 61, 101},
        {4, 104, 100, 105, 26, 130, 57, 99},
        {2, 100, 100, 99, 30, 70, 61, 101},
        {3, 100, 104, 105, 26, 130, 57, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing);
        SetUp();  // a fresh state for each case
        thrown(c.facing, c.bx, c.by);
        const bool along_x = c.facing == 1 || c.facing == 4;
        int turned = 0;
        const auto at = fly(along_x, &turned);
        ASSERT_EQ(int(at.size()), c.frames);
        EXPECT_EQ(at.front(), c.first);
        EXPECT_EQ(turned, c.turn_frame);
        EXPECT_EQ(at[std::size_t(c.turn_frame - 1)], c.turn_at);
        EXPECT_EQ(at.back(), c.end_at);
        EXPECT_EQ(along_x ? game::boomerang.y : game::boomerang.x, along_x ? c.by : c.bx);
        EXPECT_EQ(game::boomerang.returning, 0);
    }
}

TEST_F(BoomerangTest, TheBlackXIsDrawnInEveryFrameOfFlightIncludingTheLast) {
    platform::set_colour(15, 2);
    const std::vector<std::string> x_at_99_100 = {
        ".......", ".0...0.", "..0.0..", "...0...", "..0.0..", ".0...0.", ".......",
    };
    thrown(1, 100, 100);
    platform::clear_screen();
    game::boomerang_update();
    EXPECT_TRUE(screen_shows(98, 99, x_at_99_100, 2));

    thrown(1, 100, 100, 1);  // on the way back at the hero: ends at once, at x 101
    platform::clear_screen();
    game::boomerang_update();
    EXPECT_EQ(game::boomerang.active, 0);
    EXPECT_TRUE(screen_shows(100, 99, x_at_99_100, 2));

    platform::clear_screen();
    game::boomerang_update();  // idle: nothing
    EXPECT_TRUE(screen_shows(100, 99, std::vector<std::string>(7, "......."), 2));
}

TEST_F(BoomerangTest, KillsEverySlotWhosePointLiesInTheFiveByFiveBox) {
    struct Slot {
        int dx, dy;
        bool dies;
    } slots[] = {{0, 0, true},  {4, 4, true},   {2, 0, true},   {5, 0, false},
                 {0, 5, false}, {-1, 2, false}, {2, -1, false}, {4, 0, true}};
    thrown(0, 50, 50);  // no facing: it stays put
    for (int k = 1; k <= 8; ++k) {
        game::enemy[k].x = float(50 + slots[k - 1].dx);
        game::enemy[k].y = float(50 + slots[k - 1].dy);
        game::enemy[k].alive = 1;
        game::enemy[k].hp = 3;
    }
    game::boomerang_update();
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(game::enemy[k].alive, slots[k - 1].dies ? 0 : 1) << "slot " << k;
        EXPECT_EQ(game::enemy[k].hp, 3) << "slot " << k;
    }
    EXPECT_TRUE(backend.files_played().empty());
}

TEST_F(BoomerangTest, WithNoFacingItHangsStillAndKeepsKilling) {
    thrown(0, 60, 40);
    game::enemy[2].x = 62;
    game::enemy[2].y = 42;
    for (int f = 0; f < 50; ++f) {
        game::enemy[2].alive = 1;
        game::boomerang_update();
        EXPECT_EQ(game::enemy[2].alive, 0);
    }
    EXPECT_EQ(game::boomerang.active, 1);
    EXPECT_EQ(game::boomerang.x, 60);
    EXPECT_EQ(game::boomerang.y, 40);
}

TEST_F(BoomerangTest, TurningTheHeroBendsOrEndsTheFlight) {
    // Thrown right; after 10 frames the hero turns.
    struct Case {
        float new_facing;
        int frames_after;  // frames drawn after the turn
        float x_end, y_end;
    } cases[] = {
        {1, 1, 113, 100},   // now behind him: ends in the next frame
        {2, 61, 114, 101},  // bends upwards and flies a whole flight from there
        {4, 47, 99, 100},   // no turn: the rest of the flight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn to facing " << c.new_facing);
        SetUp();  // a fresh state for each case
        thrown(4, 104, 100);
        for (int f = 0; f < 10; ++f) game::boomerang_update();
        ASSERT_EQ(game::boomerang.x, 114);
        game::hero.facing = c.new_facing;
        const auto at = fly(true);
        EXPECT_EQ(int(at.size()), c.frames_after);
        EXPECT_EQ(game::boomerang.x, c.x_end);
        EXPECT_EQ(game::boomerang.y, c.y_end);
    }
}

TEST_F(BoomerangTest, ThrownAgainOnTheWayBack) {
    // Key k sets the start point and leaves the returning flag.
    struct Case {
        float facing, bx, by;
        int frames;
        float end_at;
    } cases[] = {
        {1, 100, 100, 1, 101},
        {2, 100, 100, 1, 101},
        {4, 104, 100, 5, 99},
        {3, 100, 104, 5, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing);
        SetUp();  // a fresh state for each case
        thrown(c.facing, c.bx, c.by, 1);
        const bool along_x = c.facing == 1 || c.facing == 4;
        const auto at = fly(along_x);
        EXPECT_EQ(int(at.size()), c.frames);
        EXPECT_EQ(at.back(), c.end_at);
    }
}

TEST_F(BoomerangTest, WalkingWithTheThrowHoldsItAhead) {
    thrown(4, 104, 100);
    for (int f = 0; f < 10; ++f) game::boomerang_update();
    for (int f = 0; f < 100; ++f) {
        game::hero.x += 1;  // one step right per frame
        game::boomerang_update();
        EXPECT_EQ(game::boomerang.x, game::hero.x + 14);
    }
    EXPECT_EQ(game::boomerang.active, 1);
    EXPECT_EQ(game::boomerang.returning, 0);
}

}  // namespace
