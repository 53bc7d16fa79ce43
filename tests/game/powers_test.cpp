// The cross flash, SP mode's flight and darkening, and beast mode's timer.
#include <string>

#include "harness.h"

namespace {

class PowersTest : public testing_support::SectionTest {
protected:
    // Every test starts with the hero at (100, 60).
    void SetUp() override {
        SectionTest::SetUp();
        game::hero.x = 100;  // off the diagonal
        game::hero.y = 60;
    }

    // Counts how often name appears among the files the backend played.
    int files(const std::string& name) const {
        int n = 0;
        for (const auto& f : backend.files_played()) n += f == name;
        return n;
    }

    static void all_alive() {
        for (int k = 1; k <= 8; ++k) game::enemy[k].alive = 1;
    }
    static int alive_count() {
        int n = 0;
        for (int k = 1; k <= 8; ++k) n += game::enemy[k].alive == 1;
        return n;
    }

    // Frame order for the chase and SP mode.
    static void chase_or_flee() {
        if (game::enemy_chase() == game::ChaseFlow::flee) game::sp_flee();
    }
};

constexpr float untouched = 7;  // a background no section writes

// Each frame resets the background to 7 and revives all eight enemies, so every check shows only
// what that one frame did. Frame 1 writes 2, frames 2 to 10 write 15, and frames 11 and 12 write
// 2. The timer reads 1 to 11 and then 0, and the sound plays once, in frame 12.
TEST_F(PowersTest, CrossFlashRunsTwelveFramesKillingAndWhitening) {
    const float written[12] = {2, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2, 2};
    game::inventory.crosses = 3;
    game::flash.request = 1;
    for (int f = 1; f <= 12; ++f) {
        SCOPED_TRACE("flash frame " + std::to_string(f));
        game::screen.background = untouched;
        all_alive();
        game::cross_flash();
        EXPECT_EQ(game::screen.background, written[f - 1]);
        EXPECT_EQ(alive_count(), 0);
        EXPECT_EQ(game::flash.timer, f < 12 ? f : 0);
        EXPECT_EQ(game::flash.request, f < 12 ? 1 : 0);
        EXPECT_EQ(files("flash.ogg"), f < 12 ? 0 : 1);
    }
    // Over: nothing more happens, the stock is not touched.
    game::screen.background = untouched;
    all_alive();
    game::cross_flash();
    EXPECT_EQ(game::screen.background, untouched);
    EXPECT_EQ(alive_count(), 8);
    EXPECT_EQ(game::inventory.crosses, 3);
}

// Of the two crosses, the first c leaves the flash requested and the second leaves none. After
// four frames the timer stands at 4 with background 15.
TEST_F(PowersTest, TheLastCrossTakenDuringAFlashStallsItWhite) {
    game::inventory.crosses = 2;
    testing_support::push_key("c");
    game::key_loop();
    ASSERT_EQ(game::flash.request, 1);
    for (int f = 0; f < 4; ++f) game::cross_flash();
    EXPECT_EQ(game::screen.background, 15);

    testing_support::push_key("c");
    game::key_loop();
    ASSERT_EQ(game::inventory.crosses, 0);
    // With no cross left, 30 frames stall the flash: the timer stays 4, the background stays 15
    // and no enemy dies.
    for (int f = 0; f < 30; ++f) {
        all_alive();
        game::cross_flash();
    }
    EXPECT_EQ(game::flash.timer, 4);
    EXPECT_EQ(game::screen.background, 15);
    EXPECT_EQ(alive_count(), 8);

    game::inventory.crosses = 10;  // the cross pile
    // Calls 5 to 12 are the eight frames left, so the flash ends normally once crosses are back.
    for (int f = 5; f <= 12; ++f) game::cross_flash();
    EXPECT_EQ(game::flash.request, 0);
    EXPECT_EQ(game::screen.background, 2);
    EXPECT_EQ(files("flash.ogg"), 1);
}

// For frames 1 to 9 the background is 0 and darkTimer counts up. On frame 10 darkDone is set and
// dark.ogg plays once, and the background is 2 from then on. Each frame resets chase.tick from 5
// to 0. Enemy 1 steps one left and one down away from the hero, and enemy 2 on the hero's pixel
// does not move.
TEST_F(PowersTest, FirstSpModeDarkensForNineFramesThenDarkSounds) {
    game::inventory.spCharges = 1;
    game::spMode.on = 1;
    game::enemy[1].x = 90;  // below left of the hero
    game::enemy[1].y = 80;
    game::enemy[2].x = 100;  // on the hero's pixel: stays
    game::enemy[2].y = 60;
    for (int f = 1; f <= 14; ++f) {
        SCOPED_TRACE("SP frame " + std::to_string(f));
        game::screen.background = untouched;
        game::chase.tick = 5;
        game::sp_flee();
        EXPECT_EQ(game::screen.background, f <= 9 ? 0 : 2);
        EXPECT_EQ(game::spMode.darkTimer, f <= 9 ? f : 0);
        EXPECT_EQ(game::spMode.darkDone, f < 10 ? 0 : 1);
        EXPECT_EQ(files("dark.ogg"), f < 10 ? 0 : 1);
        EXPECT_EQ(game::chase.tick, 0);
        EXPECT_EQ(game::enemy[1].x, 90 - f);
        EXPECT_EQ(game::enemy[1].y, 80 + f);
        EXPECT_EQ(game::enemy[2].x, 100);
        EXPECT_EQ(game::enemy[2].y, 60);
    }
    EXPECT_EQ(game::inventory.spCharges, 1);  // the mode uses no charges
}

// With darkDone already set, the first frame writes background 2 over the house's 14 and plays
// nothing.
TEST_F(PowersTest, LaterSpModesSkipTheDarkening) {
    game::spMode.darkDone = 1;
    game::inventory.spCharges = 3;
    game::spMode.on = 1;
    game::screen.background = 14;  // a grey house
    game::sp_flee();
    EXPECT_EQ(game::screen.background, 2);
    EXPECT_EQ(game::spMode.darkTimer, 0);
    EXPECT_EQ(files("dark.ogg"), 0);
}

// With no charges, enemy_chase never returns flee, so over 30 frames the tick only counts up to 30
// and enemy 1 stays put.
TEST_F(PowersTest, SpModeWithNoChargeLeftFreezesEverythingWhileTheTickRunsOn) {
    game::inventory.spCharges = 0;
    game::spMode.on = 1;
    game::enemy[1].x = 90;
    game::enemy[1].y = 80;
    game::screen.background = untouched;
    for (int f = 1; f <= 30; ++f) chase_or_flee();
    EXPECT_EQ(game::chase.tick, 30);
    EXPECT_EQ(game::enemy[1].x, 90);
    EXPECT_EQ(game::enemy[1].y, 80);
    EXPECT_EQ(game::screen.background, untouched);
    EXPECT_EQ(game::spMode.darkTimer, 0);

    // With charges back, the next frame flees at once: the tick is reset, enemy 1 steps to 89, and
    // the darkening starts.
    game::inventory.spCharges = 6;  // the SP pile, SP mode still on
    chase_or_flee();
    EXPECT_EQ(game::chase.tick, 0);
    EXPECT_EQ(game::enemy[1].x, 89);
    EXPECT_EQ(game::spMode.darkTimer, 1);
    EXPECT_EQ(game::screen.background, 0);
}

// The timer counts 1 to 35999 with the mode on. Call 36000 switches it off and sets the timer to
// 0, and a call while off counts nothing.
TEST_F(PowersTest, BeastModeEndsInItsThirtySixThousandthFrame) {
    game::beastMode.on = 1;
    for (int f = 1; f < 36000; ++f) game::beast_timer();
    EXPECT_EQ(game::beastMode.on, 1);
    EXPECT_EQ(game::beastMode.timer, 35999);

    // A white enemy rolled now takes the beast stats...
    game::enemy[1].alive = 0;
    // Kind 4 with alive 0 is what enemy_stats fills in: damage 7 and hp 2 during the mode, 12 and
    // 5 after it.
    game::enemy[1].kind = 4;
    game::enemy_stats();
    EXPECT_EQ(game::enemy[1].damage, 7);
    EXPECT_EQ(game::enemy[1].hp, 2);

    game::beast_timer();
    EXPECT_EQ(game::beastMode.on, 0);
    EXPECT_EQ(game::beastMode.timer, 0);

    // ...and once the mode is over, the normal ones.
    game::enemy_stats();
    EXPECT_EQ(game::enemy[1].damage, 12);
    EXPECT_EQ(game::enemy[1].hp, 5);

    game::beast_timer();  // off: counts nothing
    EXPECT_EQ(game::beastMode.timer, 0);
}

}  // namespace
