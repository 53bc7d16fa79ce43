// Health drops: the cross, the touch box, the heal and its cap.
#include <string>
#include <vector>

#include "harness.h"

namespace {

using testing_support::screen_shows;

class DropsTest : public testing_support::SectionTest {
protected:
    // The hero is parked at (300, 190), away from every drop a case places, unless the case moves
    // him.
    void SetUp() override {
        SectionTest::SetUp();
        game::hero.x = 300;
        game::hero.y = 190;
        game::hero.health = 100;
    }
};

TEST_F(DropsTest, ADropIsALightMagentaCross) {
    game::drop[4].x = 50;
    game::drop[4].y = 60;
    game::health_drops();
    // clang-format off
    EXPECT_TRUE(screen_shows(47, 59, {
                                         "........",
                                         "...D....",
                                         "...D....",
                                         ".DDDDDD.",
                                         "...D....",
                                         "...D....",
                                         "...D....",
                                         "........",
                                     }));
    // clang-format on
}

// A zero coordinate marks an empty slot even when the other one is set: the hero standing on it
// gets no heal, the generator state stays 777 because no roll is drawn, and the top left corner
// stays blank.
TEST_F(DropsTest, ADropWithACoordinateZeroIsNeitherDrawnNorTaken) {
    struct Case {
        float x, y;
    } cases[] = {{0, 50}, {50, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drop at (" << c.x << ", " << c.y << ")");
        SetUp();  // a fresh state for each case
        game::drop[1].x = c.x;
        game::drop[1].y = c.y;
        game::hero.x = c.x;
        game::hero.y = c.y;
        platform::set_random_state(777);
        game::health_drops();
        EXPECT_EQ(platform::random_state(), 777u);
        EXPECT_EQ(game::hero.health, 100);
        EXPECT_EQ(game::drop[1].x, c.x);  // the other coordinate stays stored
        EXPECT_EQ(game::drop[1].y, c.y);
        EXPECT_TRUE(screen_shows(0, 0, std::vector<std::string>(60, std::string(60, '.'))));
    }
}

// The heal is a roll of 12 plus 1. A heal that lands exactly on 300 takes the drop (290 + 10); one
// that would pass 300 sets health to 300 and leaves the drop in place (290 + 11 gives 300, not
// taken). The roll is stored in the drop's bonus either way.
TEST_F(DropsTest, HealUpToThreeHundredAndTheCapLeavesTheDrop) {
    struct Case {
        float health;
        double bonus;  // heal is bonus + 1
        float after;
        bool taken;
    } cases[] = {
        {100, 11, 112, true},  {290, 9, 300, true},  {290, 10, 300, false},
        {290, 11, 300, false}, {300, 0, 300, false}, {1, 0, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << ", heal " << c.bonus + 1);
        SetUp();  // a fresh state for each case
        game::drop[2].x = 80;
        game::drop[2].y = 90;
        game::hero.x = 80;
        game::hero.y = 90;
        game::hero.health = c.health;
        // Makes the next roll of size 12 come out as the case's bonus.
        ASSERT_TRUE(testing_support::set_rolls({{12, c.bonus}}));
        game::health_drops();
        EXPECT_EQ(game::hero.health, c.after);
        EXPECT_EQ(game::drop[2].bonus, c.bonus);
        EXPECT_EQ(game::drop[2].x, c.taken ? 0 : 80);
        EXPECT_EQ(game::drop[2].y, c.taken ? 0 : 90);
    }
}

// Relative to the drop the hero touches it for dx 0 to 3 and dy 0 to 5; any negative offset
// misses. A hit heals 4 + 1, from 100 to 105.
TEST_F(DropsTest, TheTouchBoxIsFourWideAndSixHigh) {
    struct Case {
        int dx, dy;
        bool touches;
    } cases[] = {{0, 0, true},  {3, 5, true},   {3, 0, true},   {0, 5, true},  {4, 0, false},
                 {0, 6, false}, {-1, 2, false}, {-2, 2, false}, {0, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero at drop + (" << c.dx << ", " << c.dy << ")");
        SetUp();  // a fresh state for each case
        game::drop[1].x = 30;
        game::drop[1].y = 40;
        game::hero.x = float(30 + c.dx);
        game::hero.y = float(40 + c.dy);
        ASSERT_TRUE(testing_support::set_rolls({{12, 4}}));
        game::health_drops();
        EXPECT_EQ(game::hero.health, c.touches ? 105 : 100);
    }
}

TEST_F(DropsTest, SeveralDropsInOneFrameTakeTheirTurnsInSlotOrder) {
    // Slots 2, 5 and 7 under the hero; the cap is applied after each.
    for (int k : {2, 5, 7}) {
        game::drop[k].x = 150;
        game::drop[k].y = 100;
    }
    game::drop[3].x = 10;  // elsewhere
    game::drop[3].y = 10;
    game::hero.x = 151;
    game::hero.y = 102;
    game::hero.health = 290;
    ASSERT_TRUE(testing_support::set_rolls({{12, 3}, {12, 7}, {12, 0}}));
    game::health_drops();
    // 290 + 4 = 294 (taken); 294 + 8 > 300: 300, stays; 300 + 1 > 300: stays.
    EXPECT_EQ(game::hero.health, 300);
    // Slot 2 was taken, so both of its coordinates return to 0 and it becomes an empty slot.
    EXPECT_EQ(game::drop[2].x, 0);
    EXPECT_EQ(game::drop[5].x, 150);
    EXPECT_EQ(game::drop[7].x, 150);
    // A drop left by the cap keeps the bonus it rolled this frame.
    EXPECT_EQ(game::drop[5].bonus, 7);
    EXPECT_EQ(game::drop[7].bonus, 0);
    EXPECT_EQ(game::drop[3].x, 10);
}

}  // namespace
