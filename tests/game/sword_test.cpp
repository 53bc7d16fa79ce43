// The sword: the five-frame swing, the blade, the reach, the shared mark.
#include <string>
#include <vector>

#include "harness.h"

namespace {

using testing_support::screen_shows;

class SwordTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        backend.sounds.clear();  // SetUp runs again for each table case
        // Every slot far away and marked, so a test that clears a mark shows.
        for (int k = 1; k <= 8; ++k) {
            game::enemy[k].x = 1000;
            game::enemy[k].y = 1000;
            game::enemy[k].hp = 5;
            game::enemy[k].alive = 1;
            game::enemy[k].hitMark = 1;
        }
    }

    void swing_from(float facing, float sx, float sy) {
        game::hero.facing = facing;
        game::sword.active = 1;
        game::sword.timer = 0;
        game::sword.x = sx;
        game::sword.y = sy;
    }

    int files(const std::string& name) const {
        int n = 0;
        for (const auto& f : backend.files_played()) n += f == name;
        return n;
    }
};

TEST_F(SwordTest, AnEnemyInReachForTheWholeSwingTakesFiveHits) {
    game::hero.x = 100;
    game::hero.y = 100;
    swing_from(4, 104, 102);  // as key s sets it, facing right
    game::enemy[1].x = 103;
    game::enemy[1].y = 100;
    for (int f = 1; f <= 5; ++f) {
        game::sword_update();
        SCOPED_TRACE("swing frame " + std::to_string(f));
        EXPECT_EQ(game::enemy[1].hp, 5 - f);
        EXPECT_EQ(game::enemy[1].alive, f < 5 ? 1 : 0);
        EXPECT_EQ(files("jab.ogg"), f);
        EXPECT_EQ(files("srdout.ogg"), f < 5 ? 0 : 1);
        EXPECT_EQ(game::sword.timer, f < 5 ? f : 0);
        EXPECT_EQ(game::sword.active, f < 5 ? 1 : 0);
    }
    game::sword_update();  // the swing is over
    EXPECT_EQ(game::enemy[1].hp, 0);
    EXPECT_EQ(files("jab.ogg"), 5);
}

TEST_F(SwordTest, ReachIsLopsidedAndIncludesItsBounds) {
    // Slot 1 at (100, 100); the blade origin placed around it.
    struct Case {
        float facing;
        int sx, sy;  // relative to the slot
        bool hit;
    } cases[] = {
        // right: origin x from ex to ex + 2 only
        {4, 0, 0, true},
        {4, 2, 7, true},
        {4, 3, 0, false},
        {4, -1, 0, false},
        {4, 1, 8, false},
        {4, 1, -1, false},
        // left: origin x from ex to ex + 12
        {1, 12, 3, true},
        {1, 13, 3, false},
        {1, 0, 7, true},
        {1, -1, 3, false},
        {1, 5, 8, false},
        // up: origin y from ey to ey + 12
        {2, 7, 12, true},
        {2, 7, 13, false},
        {2, 8, 0, false},
        {2, 0, -1, false},
        // down: origin y from ey to ey + 2
        {3, 0, 2, true},
        {3, 7, 0, true},
        {3, 3, 3, false},
        {3, -1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing << ", origin at slot + (" << c.sx
                                        << ", " << c.sy << ")");
        SetUp();  // a fresh state for each case
        game::enemy[1].x = 100;
        game::enemy[1].y = 100;
        swing_from(c.facing, float(100 + c.sx), float(100 + c.sy));
        game::sword_update();
        EXPECT_EQ(game::enemy[1].hp, c.hit ? 4 : 5);
        EXPECT_EQ(game::enemy[1].hitMark, c.hit ? 1 : 0);
        EXPECT_EQ(files("jab.ogg"), c.hit ? 1 : 0);
    }
}

TEST_F(SwordTest, OnlyTheFirstSlotInReachIsHitAndTheTestsStopThere) {
    swing_from(1, 100, 100);
    game::enemy[3].x = 95;
    game::enemy[3].y = 95;
    game::enemy[6].x = 96;
    game::enemy[6].y = 96;
    game::enemy[3].alive = 0;  // a dead slot in reach is hit all the same
    game::sword_update();
    EXPECT_EQ(game::enemy[3].hp, 4);
    EXPECT_EQ(game::enemy[6].hp, 5);
    EXPECT_EQ(files("jab.ogg"), 1);
    const float marks[] = {0, 0, 1, 1, 1, 1, 1, 1};  // slots 1, 2 tested; 4 to 8 not
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(game::enemy[k].hitMark, marks[k - 1]) << "slot " << k;
}

TEST_F(SwordTest, TheBladeFollowsTheCurrentFacingFromTheFixedOrigin) {
    struct Case {
        float facing;
        int x0, y0;
        std::vector<std::string> picture;
    } cases[] = {
        {1, 44, 49, {"........", ".FFFFFF.", "........"}},
        {4, 49, 49, {"........", ".FFFFFF.", "........"}},
        {2, 49, 44, {"...", ".F.", ".F.", ".F.", ".F.", ".F.", ".F.", "..."}},
        {3, 49, 49, {"...", ".F.", ".F.", ".F.", ".F.", ".F.", ".F.", "..."}},
        {0, 43, 43, std::vector<std::string>(15, std::string(15, '.'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing);
        SetUp();  // a fresh state for each case
        swing_from(c.facing, 50, 50);
        game::hero.x = 200;  // walked away since the key press
        game::sword_update();
        EXPECT_TRUE(screen_shows(c.x0, c.y0, c.picture));
    }
}

TEST_F(SwordTest, WithNoFacingTheSwingDrawsAndTestsNothingButStillEnds) {
    swing_from(0, 0, 0);
    game::enemy[1].x = 0;
    game::enemy[1].y = 0;
    for (int f = 0; f < 5; ++f) game::sword_update();
    EXPECT_EQ(game::sword.active, 0);
    EXPECT_EQ(files("srdout.ogg"), 1);
    EXPECT_EQ(files("jab.ogg"), 0);
    EXPECT_EQ(game::enemy[1].hp, 5);
    EXPECT_EQ(game::enemy[1].hitMark, 1);
    EXPECT_TRUE(screen_shows(0, 0, std::vector<std::string>(8, std::string(8, '.'))));
}

// The sword clears the blast mark of every slot it tests, so a slot in the
// square but out of the blade's reach is blown up again and again.
TEST_F(SwordTest, ASwingDuringAnExplosionLetsTheBlastHurtAgain) {
    game::inventory.bombs = 1;
    game::bomb.x = 100;
    game::bomb.y = 100;
    game::bomb.ticking = 1;
    game::bomb.timer = 349;
    game::hero.x = 300;
    game::hero.y = 300;
    for (int k = 1; k <= 8; ++k) game::enemy[k].hitMark = 0;
    game::enemy[1].x = 110;
    game::enemy[1].y = 90;
    game::enemy[1].hp = 30;
    swing_from(4, 10, 10);  // reaches no slot
    for (int f = 350; f <= 360; ++f) {
        game::bomb_update();
        game::sword_update();
    }
    EXPECT_EQ(game::enemy[1].hp, 30 - 6 * 4);
}

TEST_F(SwordTest, ASlotHitJustBeforeAnExplosionIsSpared) {
    game::enemy[1].x = 100;
    game::enemy[1].y = 100;
    game::enemy[1].hitMark = 0;
    game::enemy[1].hp = 10;
    swing_from(4, 101, 100);
    game::sword.timer = 4;  // the last swing frame
    game::sword_update();
    EXPECT_EQ(game::enemy[1].hp, 9);

    game::inventory.bombs = 1;
    game::bomb.x = 100;
    game::bomb.y = 100;
    game::bomb.ticking = 1;
    game::bomb.timer = 349;
    game::hero.x = 300;
    for (int f = 350; f <= 360; ++f) game::bomb_update();
    EXPECT_EQ(game::enemy[1].hp, 9);
    EXPECT_EQ(game::enemy[1].hitMark, 0);  // cleared at the end of the explosion
}

}  // namespace
