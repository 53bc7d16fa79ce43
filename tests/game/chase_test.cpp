// The chase every 14th frame, the flight in SP mode, and contact damage.
#include <string>
#include <vector>

#include "harness.h"

namespace {

using game::chase;
using game::enemy;
using game::hero;
using game::spMode;

class ChaseTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        // Off the diagonal, so that x and y cannot stand in for each other.
        hero.x = 100;
        hero.y = 60;
        hero.health = 100;
        // Every slot far from the hero and alive, unless a case says so.
        for (int k = 1; k <= 8; ++k) place(k, 10.0f * k, 20);
    }

    static void place(int k, float x, float y, float damage = 5) {
        enemy[k] = {};
        enemy[k].alive = 1;
        enemy[k].active = 1;
        enemy[k].x = x;
        enemy[k].y = y;
        enemy[k].damage = damage;
    }

    int hits() const {
        int n = 0;
        for (const auto& f : backend.files_played()) n += f == "hit.ogg";
        return n;
    }
};

TEST_F(ChaseTest, TickStepsTheChaseOnlyAtExactlyFourteen) {
    struct Case {
        float tick, sp;
        float tick_after;
        game::ChaseFlow flow;
        bool moves;
    };
    const Case cases[] = {
        {0, 0, 1, game::ChaseFlow::next, false},
        {12, 0, 13, game::ChaseFlow::next, false},
        {13, 0, 0, game::ChaseFlow::next, true},
        {14, 0, 15, game::ChaseFlow::next, false},  // past 14: stuck
        {40, 0, 41, game::ChaseFlow::next, false},
        {13, 1, 14, game::ChaseFlow::flee, false},  // SP mode: sp_flee takes over
        {20, 1, 21, game::ChaseFlow::flee, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tick " + std::to_string(c.tick) + " sp " + std::to_string(c.sp));
        SetUp();
        chase.tick = c.tick;
        spMode.on = c.sp;
        place(1, 90, 80);
        EXPECT_EQ(game::enemy_chase(), c.flow);
        EXPECT_EQ(chase.tick, c.tick_after);
        EXPECT_EQ(enemy[1].x, c.moves ? 91 : 90);
        EXPECT_EQ(enemy[1].y, c.moves ? 79 : 80);
    }
}

// Each step moves a slot one pixel toward (chase) or away from (flight)
// the hero on every axis on which they differ; dead slots move too.
TEST_F(ChaseTest, StepsMoveOnePixelPerAxis) {
    struct Case {
        float x, y;
        float chase_x, chase_y;
        float flee_x, flee_y;
    };
    // The hero stands at (100, 60).
    const Case cases[] = {
        {90, 40, 91, 41, 89, 39},     // up left of the hero
        {110, 80, 109, 79, 111, 81},  // down right
        {90, 80, 91, 79, 89, 81},     // down left, y between the hero's y and x
        {120, 40, 119, 41, 121, 39},  // up right, y below the hero's x
        {60, 100, 61, 99, 59, 101},   // the hero's point mirrored
        {100, 30, 100, 31, 100, 29},  // level in x
        {130, 60, 129, 60, 131, 60},  // level in y
        {60, 60, 61, 60, 59, 60},     // level in y at the hero's y
        {99, 61, 100, 60, 98, 62},    // one pixel off on both
        {100, 60, 100, 60, 100, 60},  // on the hero
        {-400, 900, -399, 899, -401, 901},
    };
    for (const Case& c : cases) {
        for (float alive : {1.0f, 0.0f}) {
            SCOPED_TRACE("from " + std::to_string(c.x) + "," + std::to_string(c.y) + " alive " +
                         std::to_string(alive));
            SetUp();
            for (int k = 1; k <= 8; ++k) {
                place(k, c.x, c.y);
                enemy[k].alive = alive;
            }
            game::chase_step();
            for (int k = 1; k <= 8; ++k) {
                EXPECT_EQ(enemy[k].x, c.chase_x) << "slot " << k;
                EXPECT_EQ(enemy[k].y, c.chase_y) << "slot " << k;
                enemy[k].x = c.x;
                enemy[k].y = c.y;
            }
            game::flight_step();
            for (int k = 1; k <= 8; ++k) {
                EXPECT_EQ(enemy[k].x, c.flee_x) << "slot " << k;
                EXPECT_EQ(enemy[k].y, c.flee_y) << "slot " << k;
            }
        }
    }
}

// A hero standing at (100, 60), an enemy from (80, 70): diagonal until y
// is level, then straight right; it hurts once on arrival and then stays.
TEST_F(ChaseTest, EnemyWalksInEveryFourteenthFrameAndHurtsOnce) {
    place(1, 80, 70, 9);
    std::vector<std::pair<float, float>> want;
    for (int i = 1; i <= 10; ++i) want.push_back({80.0f + i, 70.0f - i});
    for (int i = 1; i <= 10; ++i) want.push_back({90.0f + i, 60});
    for (int i = 0; i < 3; ++i) want.push_back({100, 60});

    for (size_t step = 0; step < want.size(); ++step) {
        SCOPED_TRACE("chase step " + std::to_string(step + 1));
        for (int frame = 1; frame <= 14; ++frame) {
            const float x = enemy[1].x, y = enemy[1].y;
            ASSERT_EQ(game::enemy_chase(), game::ChaseFlow::next);
            if (frame < 14) {
                ASSERT_EQ(enemy[1].x, x);
                ASSERT_EQ(enemy[1].y, y);
            }
            ASSERT_EQ(game::contact_damage(), game::Flow::next);
        }
        EXPECT_EQ(enemy[1].x, want[step].first);
        EXPECT_EQ(enemy[1].y, want[step].second);
        const bool arrived = step + 1 >= 20;
        EXPECT_EQ(hero.health, arrived ? 91 : 100);
        EXPECT_EQ(hits(), arrived ? 1 : 0);
    }
    EXPECT_EQ(enemy[1].hasHit, 1);
}

TEST_F(ChaseTest, OnlyAnExactActiveUnhurtContactHurts) {
    struct Case {
        const char* what;
        float dx, dy;
        float alive, active, hasHit;
        bool hurts;
    };
    const Case cases[] = {
        {"exact", 0, 0, 1, 1, 0, true},
        {"one pixel left", -1, 0, 1, 1, 0, false},
        {"one pixel right", 1, 0, 1, 1, 0, false},
        {"one pixel above", 0, -1, 1, 1, 0, false},
        {"one pixel below", 0, 1, 1, 1, 0, false},
        {"new this frame", 0, 0, 1, 0, 0, false},
        {"has hurt already", 0, 0, 1, 1, 1, false},
        {"killed by a weapon this frame, was active", 0, 0, 0, 1, 0, true},
        {"killed in its spawn frame", 0, 0, 0, 0, 0, false},
        {"on the hero's point mirrored", -40, 40, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        backend.sounds.clear();
        place(6, 100 + c.dx, 60 + c.dy, 7);
        enemy[6].alive = c.alive;
        enemy[6].active = c.active;
        enemy[6].hasHit = c.hasHit;
        EXPECT_EQ(game::contact_damage(), game::Flow::next);
        EXPECT_EQ(hero.health, c.hurts ? 93 : 100);
        EXPECT_EQ(hits(), c.hurts ? 1 : 0);
        EXPECT_EQ(enemy[6].hasHit, c.hurts ? 1 : c.hasHit);
    }
}

TEST_F(ChaseTest, NoContactDamageIndoors) {
    hero.inside = 1;
    place(2, 100, 60, 50);
    EXPECT_EQ(game::contact_damage(), game::Flow::next);
    EXPECT_EQ(hero.health, 100);
    EXPECT_EQ(enemy[2].hasHit, 0);
    EXPECT_TRUE(backend.files_played().empty());
}

TEST_F(ChaseTest, TwoEnemiesOnTheHeroBothHurtInSlotOrder) {
    place(2, 100, 60, 12);
    place(7, 100, 60, 5);
    EXPECT_EQ(game::contact_damage(), game::Flow::next);
    EXPECT_EQ(hero.health, 83);
    EXPECT_EQ(hits(), 2);
    EXPECT_EQ(enemy[2].hasHit, 1);
    EXPECT_EQ(enemy[7].hasHit, 1);
}

// Health at 0 or below ends the frame in the middle of the slot loop: the
// killer's mark is not set, later slots are not tested and nothing is
// activated.
TEST_F(ChaseTest, DeathStopsTheSlotLoop) {
    struct Case {
        float health, damage;
        game::Flow flow;
    };
    const Case cases[] = {
        {10, 10, game::Flow::death},  // exactly 0
        {10, 12, game::Flow::death},  // below 0
        {20, 9, game::Flow::next},    // both hurt, 10 left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("health " + std::to_string(c.health) + " damage " + std::to_string(c.damage));
        SetUp();
        backend.sounds.clear();
        hero.health = c.health;
        place(3, 100, 60, c.damage);
        place(5, 100, 60, 1);
        place(8, 300, 20);
        enemy[8].active = 0;  // new this frame
        const bool dies = c.flow == game::Flow::death;
        EXPECT_EQ(game::contact_damage(), c.flow);
        EXPECT_EQ(hero.health, c.health - c.damage - (dies ? 0 : 1));
        EXPECT_EQ(enemy[3].hasHit, dies ? 0 : 1);
        EXPECT_EQ(enemy[5].hasHit, dies ? 0 : 1);
        EXPECT_EQ(hits(), dies ? 1 : 2);
        EXPECT_EQ(enemy[8].active, dies ? 0 : 1);
    }
}

// The whole program: an enemy put on the standing hero at the head of a
// frame takes his last health in that frame's contact test; the death
// screen is cleared in the outdoor grass colour and waits for Enter.
TEST(ChaseGame, DeathByContactLeadsToTheDeathScreen) {
    testing_support::GameRun run;
    run.keys[0] = {"1"};
    run.keys[3] = {"\r"};  // typed on the death screen
    run.on_frame = [](int frame) {
        if (frame != 3) return;
        enemy[4].x = hero.x;
        enemy[4].y = hero.y;
        enemy[4].active = 1;
        enemy[4].hasHit = 0;
        enemy[4].damage = hero.health;
    };
    run.stop_at = 10;
    run.run();
    EXPECT_TRUE(run.ended_by_program);
    EXPECT_EQ(run.frames, 3) << "no frame after the death";
    EXPECT_EQ(hero.health, 0);
    EXPECT_EQ(run.backend.files_played(), std::vector<std::string>{"hit.ogg"});
    // Text in white on row 1, grass everywhere below the prompt row.
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 320; ++x) white += platform::pixel(x, y) == 15;
    EXPECT_GT(white, 0);
    for (int y = 16; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(platform::pixel(x, y), 2) << "at " << x << "," << y;
}

// The whole program: in SP mode with a charge in stock the frame hands the
// chase to the flight, one pixel away from the hero in every frame.
TEST(ChaseGame, SpModeFleesEveryFrame) {
    testing_support::GameRun run;
    run.keys[0] = {"1"};
    std::vector<std::pair<float, float>> seen;
    run.on_frame = [&](int frame) {
        if (frame == 3) {
            hero.x = 100;  // off the diagonal
            hero.y = 60;
            spMode.on = 1;
            spMode.darkDone = 1;
            game::inventory.spCharges = 1;
            chase.tick = 13;           // the chase would step in this frame
            enemy[1].x = hero.x - 10;  // y between the hero's y and x
            enemy[1].y = hero.y + 20;
        }
        if (frame > 3) seen.push_back({enemy[1].x - hero.x, enemy[1].y - hero.y});
    };
    run.stop_at = 6;
    run.run();
    const std::vector<std::pair<float, float>> want = {{-11, 21}, {-12, 22}, {-13, 23}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(chase.tick, 0);
}

}  // namespace
