// Room changes at the four edges and the fold of the world grid.
#include <string>

#include "harness.h"

namespace {

using game::bombPickup;
using game::enemy;
using game::hero;
using game::room;
using game::spMode;

class RoomTest : public testing_support::SectionTest {
protected:
    // Every value here is one a room change is expected to reset: the eight enemies alive and
    // active, the pick-ups lying, and SP mode on. Each reset can then be seen.
    void SetUp() override {
        SectionTest::SetUp();
        room.x = 50;
        room.y = 25;
        for (int k = 1; k <= 8; ++k) {
            enemy[k].alive = 1;
            enemy[k].active = 1;
            enemy[k].x = 10.0f * k;
            enemy[k].y = 5.0f * k;
        }
        for (int k = 1; k <= 2; ++k) {
            bombPickup[k].roll = 0;
            bombPickup[k].shown = 1;
            bombPickup[k].x = 40;
            bombPickup[k].y = 60;
        }
        spMode.on = 1;
    }
};

// A change needs x below -14, x above 354, y below -14 or y above 204. Left sets x to 350 and
// right sets x to -12; up sets y to 200 and down sets y to -12. Room x or y moves by one the same
// way. When both are past, only the horizontal change is made and y is left as it was.
TEST_F(RoomTest, EdgesAreCrossedOnlyPastTheirThresholds) {
    struct Case {
        float x, y;
        bool changes;
        float x_after, y_after, room_x, room_y;
    };
    const Case cases[] = {
        {-14, 100, false, -14, 100, 50, 25}, {-15, 100, true, 350, 100, 49, 25},
        {354, 100, false, 354, 100, 50, 25}, {355, 100, true, -12, 100, 51, 25},
        {100, -14, false, 100, -14, 50, 25}, {100, -15, true, 100, 200, 50, 24},
        {100, 204, false, 100, 204, 50, 25}, {100, 205, true, 100, -12, 50, 26},
        {-14, 204, false, -14, 204, 50, 25},  // a corner, still inside
        {-15, 205, true, 350, 205, 49, 25},   // both: the horizontal one first
        {355, -15, true, -12, -15, 51, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hero at " + std::to_string(c.x) + "," + std::to_string(c.y));
        // Resets the fixture, since the previous case may have changed rooms.
        SetUp();
        hero.x = c.x;
        hero.y = c.y;
        EXPECT_EQ(game::room_change(), c.changes ? game::Flow::end_frame : game::Flow::next);
        EXPECT_EQ(hero.x, c.x_after);
        EXPECT_EQ(hero.y, c.y_after);
        EXPECT_EQ(room.x, c.room_x);
        EXPECT_EQ(room.y, c.room_y);
        EXPECT_EQ(room.justEntered, c.changes ? 1 : 0);
        EXPECT_EQ(spMode.on, c.changes ? 0 : 1);
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(enemy[k].alive, c.changes ? 0 : 1) << "slot " << k;
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(bombPickup[k].roll, c.changes ? 1 : 0) << "pick-up " << k;
            EXPECT_EQ(bombPickup[k].shown, c.changes ? 0 : 1) << "pick-up " << k;
        }
    }
}

// Past two edges at once: the vertical change comes in the next frame.
TEST_F(RoomTest, BothThresholdsTakeTwoFrames) {
    // The first call makes only the horizontal change, x from 360 to -12. The second makes the
    // vertical one, y from -20 to 200. The third finds the hero inside and returns next.
    hero.x = 360;
    hero.y = -20;
    EXPECT_EQ(game::room_change(), game::Flow::end_frame);
    EXPECT_EQ(room.x, 51);
    EXPECT_EQ(room.y, 25);
    EXPECT_EQ(hero.y, -20);
    EXPECT_EQ(game::room_change(), game::Flow::end_frame);
    EXPECT_EQ(hero.x, -12);
    EXPECT_EQ(hero.y, 200);
    EXPECT_EQ(room.x, 51);
    EXPECT_EQ(room.y, 24);
    EXPECT_EQ(game::room_change(), game::Flow::next);
}

// Everything but the listed fields carries over into the new room.
TEST_F(RoomTest, ChangeLeavesTheRestAlone) {
    // Every value here is one a careless reset would change, so each check shows the change left
    // it alone.
    game::bomb = {0, 30, 40, 1, 1, 200, 0};
    game::boomerang = {1, 0, 120, 90};
    game::chase.tick = 9;
    game::beastMode = {1, 500};
    game::flash = {1, 4};
    game::drop[3] = {70, 80, 0};
    game::screen.background = 15;
    hero.health = 42;
    hero.inside = 1;
    hero.x = 400;
    hero.y = 77;
    ASSERT_EQ(game::room_change(), game::Flow::end_frame);
    EXPECT_EQ(game::bomb.timer, 200);
    EXPECT_EQ(game::bomb.x, 30);
    EXPECT_EQ(game::boomerang.active, 1);
    EXPECT_EQ(game::boomerang.x, 120);
    EXPECT_EQ(game::chase.tick, 9);
    EXPECT_EQ(game::beastMode.timer, 500);
    EXPECT_EQ(game::flash.timer, 4);
    EXPECT_EQ(game::drop[3].x, 70);
    EXPECT_EQ(game::screen.background, 15);
    EXPECT_EQ(hero.health, 42);
    EXPECT_EQ(hero.inside, 1);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(enemy[k].x, 10.0f * k);
        EXPECT_EQ(enemy[k].active, 1);
    }
    EXPECT_EQ(bombPickup[1].x, 40);
}

// Only column 101 or -1 and row 51 or -1 fold, to 1, 100, 1 and 50. Columns 0 and 100 and rows 0
// and 50 stay, so a room at 0 is left alone until a step takes it below.
TEST_F(RoomTest, WrapFoldsOnlyTheStepsOffTheGrid) {
    struct Case {
        float x, y, x_after, y_after;
    };
    const Case cases[] = {
        {101, 25, 1, 25},  {-1, 25, 100, 25}, {50, 51, 50, 1},    {50, -1, 50, 50}, {101, 51, 1, 1},
        {-1, -1, 100, 50}, {0, 0, 0, 0},      {100, 50, 100, 50}, {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.x) + "," + std::to_string(c.y));
        room.x = c.x;
        room.y = c.y;
        game::world_wrap();
        EXPECT_EQ(room.x, c.x_after);
        EXPECT_EQ(room.y, c.y_after);
    }
}

// A walk across an edge as the frames do it: the change in one frame, the
// wrap in the next.
TEST_F(RoomTest, WalkingOffTheWorldGrid) {
    struct Case {
        const char* walk;
        float room_x, room_y;
        float hero_x, hero_y;
        float to_x, to_y;
    };
    // Walking left from column 1 gives 0, which the wrap keeps. Walking left again from 0 gives
    // -1, which folds to 100. Rows behave the same, with 50 and 1.
    const Case cases[] = {
        {"right from column 100", 100, 7, 355, 100, 1, 7},
        {"left from column 1", 1, 7, -15, 100, 0, 7},
        {"left from column 0", 0, 7, -15, 100, 100, 7},
        {"right from column 0", 0, 7, 355, 100, 1, 7},
        {"down from row 50", 33, 50, 100, 205, 33, 1},
        {"up from row 1", 33, 1, 100, -15, 33, 0},
        {"up from row 0", 33, 0, 100, -15, 33, 50},
        {"down from row 0", 33, 0, 100, 205, 33, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        SetUp();
        room.x = c.room_x;
        room.y = c.room_y;
        hero.x = c.hero_x;
        hero.y = c.hero_y;
        // The second room_change returns next because the hero now stands inside the thresholds.
        // The wrap runs only after that.
        ASSERT_EQ(game::room_change(), game::Flow::end_frame);
        ASSERT_EQ(game::room_change(), game::Flow::next);
        game::world_wrap();
        EXPECT_EQ(room.x, c.to_x);
        EXPECT_EQ(room.y, c.to_y);
    }
}

// The first outdoor frame in the new room brings eight new enemies and no
// drops, also for an enemy killed just before the hero walked off.
TEST_F(RoomTest, NewRoomBringsNewEnemiesWithoutDrops) {
    enemy[3].alive = 0;  // killed by a weapon in the frame of the change
    hero.x = -15;
    hero.y = 100;
    ASSERT_EQ(game::room_change(), game::Flow::end_frame);
    // These run in the order of the first outdoor frame; room.justEntered is cleared by the time
    // they are done.
    game::enemy_reroll();
    game::death_drops();
    game::enemy_stats();
    game::spawn_side_roll();
    game::enemy_spawn();
    EXPECT_EQ(room.justEntered, 0);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        // No slot may hold a drop, not even slot 3, whose enemy was killed in the frame of the
        // change.
        EXPECT_EQ(game::drop[k].x, 0);
        EXPECT_EQ(game::drop[k].y, 0);
        EXPECT_EQ(enemy[k].alive, 1);
        EXPECT_EQ(enemy[k].active, 0);
    }
}

}  // namespace
