// The enemy life cycle: kind roll, drops, stats, spawn side and place, the
// order of the random draws, and activation at the end of contact damage.
#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using game::beastMode;
using game::drop;
using game::enemy;
using game::room;

// Steps 5 to 9 of an outdoor frame.
void respawn() {
    game::enemy_reroll();
    game::death_drops();
    game::enemy_stats();
    game::spawn_side_roll();
    game::enemy_spawn();
}

// What the generator gives from state s: the first n rolls of the given sizes.
std::vector<int> rolls_from(std::uint32_t s, const std::vector<int>& sizes) {
    platform::set_random_state(s);
    std::vector<int> out;
    for (int n : sizes)
        out.push_back(
            static_cast<int>(platform::floor_value(platform::random_number() * double(n))));
    return out;
}

class EnemyLifeTest : public testing_support::SectionTest {
protected:
    // A living, active enemy of kind 0 at (x, y) in slot k.
    static void alive_at(int k, float x, float y) {
        enemy[k] = {};
        enemy[k].alive = 1;
        enemy[k].active = 1;
        enemy[k].x = x;
        enemy[k].y = y;
        enemy[k].damage = 9;
        enemy[k].hp = 4;
    }
};

// Where a side puts a new enemy, with the range of its random coordinate.
void expect_spawn_place(const game::Enemy& e) {
    switch (static_cast<int>(e.spawnSide)) {
        case 0:
            EXPECT_EQ(e.x, -12);
            EXPECT_TRUE(e.y >= 0 && e.y <= 199) << e.y;
            EXPECT_EQ(e.facing, 3);
            break;
        case 1:
            EXPECT_TRUE(e.x >= 0 && e.x <= 299) << e.x;
            EXPECT_EQ(e.y, -12);
            EXPECT_EQ(e.facing, 2);
            break;
        case 2:
            EXPECT_EQ(e.x, 325);
            EXPECT_TRUE(e.y >= 0 && e.y <= 199) << e.y;
            EXPECT_EQ(e.facing, 0);
            break;
        case 3:
            EXPECT_TRUE(e.x >= 0 && e.x <= 299) << e.x;
            EXPECT_EQ(e.y, 225);
            EXPECT_EQ(e.facing, 1);
            break;
        default: ADD_FAILURE() << "spawn side " << e.spawnSide;
    }
}

TEST_F(EnemyLifeTest, FirstOutdoorStepsPlaceEightNewEnemiesAndNoDrops) {
    platform::set_random_state(12345);
    respawn();
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        EXPECT_EQ(enemy[k].alive, 1);
        EXPECT_EQ(enemy[k].active, 0);
        EXPECT_EQ(enemy[k].hasHit, 0);
        EXPECT_EQ(drop[k].x, 0);
        EXPECT_EQ(drop[k].y, 0);
        expect_spawn_place(enemy[k]);
    }
}

// With d dead slots the steps draw 3 x d numbers: the kinds of the dead
// slots in slot order, then their sides, then their coordinates.
TEST_F(EnemyLifeTest, DrawsKindsThenSidesThenCoordinates) {
    const std::vector<std::vector<int>> dead_sets = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {2, 5, 8}, {8}, {1}, {}};
    const std::uint32_t seeds[] = {1, 327680, 9999999};
    for (std::uint32_t seed : seeds) {
        for (const auto& dead : dead_sets) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(dead.size()) +
                         " dead");
            game::reset_state();
            for (int k = 1; k <= 8; ++k) alive_at(k, 40.0f + k, 50.0f + k);
            for (int k : dead) enemy[k].alive = 0;
            const int d = static_cast<int>(dead.size());

            // Kinds and sides first; the coordinate roll's size depends on the side.
            std::vector<int> sizes(d, 5);
            sizes.insert(sizes.end(), d, 4);
            const auto first = rolls_from(seed, sizes);
            for (int i = 0; i < d; ++i) sizes.push_back(first[d + i] % 2 == 0 ? 200 : 300);
            const auto want = rolls_from(seed, sizes);
            const std::uint32_t after = platform::random_state();

            platform::set_random_state(seed);
            respawn();
            EXPECT_EQ(platform::random_state(), after) << "not exactly 3 x d draws";
            for (int i = 0; i < d; ++i) {
                const game::Enemy& e = enemy[dead[i]];
                SCOPED_TRACE("slot " + std::to_string(dead[i]));
                EXPECT_EQ(e.kind, want[i]);
                EXPECT_EQ(e.spawnSide, want[d + i]);
                const float coordinate = want[2 * d + i];
                if (e.spawnSide == 0 || e.spawnSide == 2)
                    EXPECT_EQ(e.y, coordinate);
                else
                    EXPECT_EQ(e.x, coordinate);
                expect_spawn_place(e);
            }
            for (int k = 1; k <= 8; ++k) {
                if (std::find(dead.begin(), dead.end(), k) != dead.end()) continue;
                EXPECT_EQ(enemy[k].x, 40.0f + k) << "living slot " << k << " moved";
                EXPECT_EQ(enemy[k].kind, 0) << "living slot " << k << " re-rolled";
            }
        }
    }
}

TEST_F(EnemyLifeTest, StatsComeFromTheKindAndBeastMode) {
    struct Case {
        int kind;
        float beast;
        float damage, hp;
    };
    const Case cases[] = {
        {0, 0, 9, 4}, {1, 0, 5, 2}, {2, 0, 7, 3}, {3, 0, 6, 2}, {4, 0, 12, 5},
        {0, 1, 5, 2}, {1, 1, 2, 1}, {2, 1, 4, 1}, {3, 1, 3, 1}, {4, 1, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " beast " + std::to_string(c.beast));
        game::reset_state();
        beastMode.on = c.beast;
        enemy[3].kind = static_cast<float>(c.kind);
        alive_at(6, 0, 0);  // a living slot keeps what it has
        enemy[6].kind = static_cast<float>(c.kind);
        enemy[6].damage = 99;
        enemy[6].hp = 77;
        game::enemy_stats();
        EXPECT_EQ(enemy[3].damage, c.damage);
        EXPECT_EQ(enemy[3].hp, c.hp);
        EXPECT_EQ(enemy[6].damage, 99);
        EXPECT_EQ(enemy[6].hp, 77);
    }
}

// A death leaves its drop once, where the dead enemy lies, in the first
// outdoor frame after it, unless a room has just been entered.
TEST_F(EnemyLifeTest, DropsFollowDeaths) {
    struct Case {
        const char* what;
        float alive, active, justEntered;
        bool drops;
    };
    const Case cases[] = {
        {"killed while active", 0, 1, 0, true},
        {"killed in its spawn frame", 0, 0, 0, true},
        {"still alive", 1, 1, 0, false},
        {"killed, room just entered", 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::reset_state();
        alive_at(4, 120, 80);
        enemy[4].alive = c.alive;
        enemy[4].active = c.active;
        drop[4] = {33, 44, 0};  // an earlier drop of the same slot
        room.justEntered = c.justEntered;
        respawn();
        EXPECT_EQ(drop[4].x, c.drops ? 120 : 33);
        EXPECT_EQ(drop[4].y, c.drops ? 80 : 44);
        EXPECT_EQ(room.justEntered, 0);
        EXPECT_EQ(enemy[4].alive, 1);
    }
}

// Respawning clears the hurt mark and the activity but not the blast mark.
TEST_F(EnemyLifeTest, NewLifeStartsInactiveAndUnhurtButKeepsBlastMark) {
    alive_at(2, 10, 10);
    enemy[2].alive = 0;
    enemy[2].hasHit = 1;
    enemy[2].hitMark = 1;
    respawn();
    EXPECT_EQ(enemy[2].alive, 1);
    EXPECT_EQ(enemy[2].active, 0);
    EXPECT_EQ(enemy[2].hasHit, 0);
    EXPECT_EQ(enemy[2].hitMark, 1);
}

// Activation at the end of contact damage: living slots become active,
// dead ones keep what they had; indoors nothing happens.
TEST_F(EnemyLifeTest, ContactDamageActivatesLivingSlotsOutdoors) {
    struct Case {
        const char* what;
        float inside, alive, active;
        float active_after;
    };
    const Case cases[] = {
        {"new enemy outdoors", 0, 1, 0, 1},
        {"killed new enemy", 0, 0, 0, 0},
        {"killed active enemy", 0, 0, 1, 1},
        {"new enemy indoors", 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::reset_state();
        game::hero.inside = c.inside;
        game::hero.x = 200;
        game::hero.y = 150;
        enemy[5].alive = c.alive;
        enemy[5].active = c.active;
        game::contact_damage();
        EXPECT_EQ(enemy[5].active, c.active_after);
    }
}

// The whole program: after the first frame of a new game all eight slots
// are placed outside the screen and every drop is (0, 0).
TEST(EnemyGame, FirstOutdoorFramePlacesEightEnemiesUnseen) {
    testing_support::GameRun run;
    run.keys[0] = {"1"};
    bool seen = false;
    run.on_frame = [&](int frame) {
        if (frame != 2) return;
        seen = true;
        for (int k = 1; k <= 8; ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            EXPECT_EQ(enemy[k].alive, 1);
            EXPECT_EQ(enemy[k].active, 1);
            EXPECT_EQ(drop[k].x, 0);
            EXPECT_EQ(drop[k].y, 0);
        }
        // The eight enemies as frame 1 drew them, alone on grass: nothing shows.
        platform::set_colour(15, 2);
        platform::clear_screen();
        game::enemy_draw_loop();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(platform::pixel(x, y), 2) << "an enemy shows at " << x << "," << y;
    };
    run.stop_at = 2;
    run.run();
    EXPECT_TRUE(seen);
}

}  // namespace
