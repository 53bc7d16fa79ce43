// A new game: the values it sets, the one seeding, the star placement.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "harness.h"
#include "support/case_names.h"

namespace {

class NewGame : public testing_support::SectionTest {};

// Each field new_game should keep gets a value away from its new-game value, so resetting the
// inventory or the save point would show up as a mismatch. The world items and hero fields are
// also set away from their new-game values, so each restore is seen.
TEST_F(NewGame, PutsBackItemsAndStarsAndKeepsTheInventory) {
    // As after a load that runs on into the new game.
    game::inventory = {12, 7, 4, 1, 33, 5};
    game::save.point = 3;
    game::hero.inside = 1;
    game::hero.health = 250;
    // Only star 8 is taken, so the eight-star loop catches a restore that stops before the last
    // slot.
    game::star[8].here = 0;
    game::new_game();

    // Pick-ups are checked through roll and the other items through here; roll 1 is the waiting
    // state the pick-up tests also start from.
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(game::bombPickup[k].roll, 1) << k;
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(game::bigHeart[k].here, 1) << k;
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(game::star[k].here, 1) << k;
    EXPECT_EQ(game::spPile.here, 1);
    EXPECT_EQ(game::beastPile.here, 1);
    EXPECT_EQ(game::boomerangItem.here, 1);
    EXPECT_EQ(game::crossPile.here, 1);
    EXPECT_EQ(game::hero.inside, 0);
    EXPECT_EQ(game::hero.health, 100);

    // The inventory was assigned in the order crosses, spCharges, beastCharges, hasBoomerang,
    // bombs, stars, so 12, 7, 4, 1, 33, 5 match these six lines one to one.
    EXPECT_EQ(game::inventory.crosses, 12);
    EXPECT_EQ(game::inventory.spCharges, 7);
    EXPECT_EQ(game::inventory.beastCharges, 4);
    EXPECT_EQ(game::inventory.hasBoomerang, 1);
    EXPECT_EQ(game::inventory.bombs, 33);
    EXPECT_EQ(game::inventory.stars, 5);
    EXPECT_EQ(game::save.point, 3);
}

// Besides placing the hero, new_game_start must leave backend.sounds empty, so it may start no
// sound at all.
TEST_F(NewGame, StartPutsTheHeroInTheStartRoom) {
    game::new_game_start();
    EXPECT_EQ(game::room.x, 50);
    EXPECT_EQ(game::room.y, 25);
    EXPECT_EQ(game::hero.facing, 2);
    EXPECT_EQ(game::screen.background, 2);
    EXPECT_EQ(game::hero.x, 100);
    EXPECT_EQ(game::hero.y, 100);
    EXPECT_EQ(game::hero.inside, 0);
    EXPECT_TRUE(backend.sounds.empty());
}

// Seeded once, from the time of day, and nothing drawn yet.
class Seeding : public NewGame, public ::testing::WithParamInterface<double> {};

// The expected state is made by hand. Read the state, seed from timer_seconds at the set clock,
// record the result, then put the start state back so new_game begins from the same point.
TEST_P(Seeding, FromTheTimeOfDay) {
    backend.clock_ms = GetParam();
    const std::uint32_t start = platform::random_state();
    platform::seed_random(platform::timer_seconds());
    const std::uint32_t seeded = platform::random_state();
    // Restoring start means new_game must end exactly where seeding from the time of day leaves
    // the generator, with no draw after it.
    platform::set_random_state(start);

    game::new_game();
    EXPECT_EQ(platform::random_state(), seeded);
}

// The clock values are in milliseconds: one second past midnight, noon, and 86399000, the last
// second of the day.
INSTANTIATE_TEST_SUITE_P(Clock, Seeding, ::testing::Values(1000.0, 12 * 3600 * 1000.0, 86399000.0),
                         [](const auto& info) {  // the time of day, "At12h00m00s"
                             // Whole seconds feed the name. For example, 86399000 gives 86399 s,
                             // which is 23 h, 1439 % 60 = 59 m and 59 s, so the name is
                             // At23h59m59s.
                             const int s = static_cast<int>(info.param / 1000);
                             char name[48];
                             std::snprintf(name, sizeof name, "At%02dh%02dm%02ds", s / 3600,
                                           s / 60 % 60, s % 60);
                             return std::string(name);
                         });

// ---- Star placement ---------------------------------------------------------

// The 16 values one pass draws from the generator's current state.
std::vector<float> draw_pass() {
    // Each value is floored and then stored as a float, as star_placement stores it. For a draw of
    // 0.4567, index 0 gets floor(45.67) = 45 and index 1 gets floor(22.835) = 22.
    std::vector<float> v;
    for (int i = 0; i < 16; ++i) {
        // Even indices are roomX, scaled by 100; odd indices are roomY, scaled by 50. This is the
        // order in which the test reads back star[k].roomX and roomY.
        const double n = i % 2 == 0 ? 100 : 50;
        v.push_back(
            static_cast<float>(std::floor(static_cast<double>(platform::random_number()) * n)));
    }
    return v;
}

// Lists the indices whose floored value is 0; the placement test's name says a zero makes
// star_placement draw all sixteen again.
std::vector<int> zeros_in(const std::vector<float>& pass) {
    std::vector<int> z;
    for (int i = 0; i < 16; ++i)
        if (pass[i] == 0) z.push_back(i);
    return z;
}

// First generator state from which the first pass has zeros exactly at
// `zeros` and the second pass (if one is needed) has none.
std::uint32_t find_state(const std::vector<int>& zeros) {
    // States are tried from 1 upward in order, so a case always finds the same state. Every
    // candidate is drawn from afresh after set_random_state.
    for (std::uint32_t s = 1; s < (1u << 24); ++s) {
        platform::set_random_state(s);
        if (zeros_in(draw_pass()) != zeros) continue;
        // A case with zeros also needs a second pass with none, so the placement settles after
        // exactly one redraw.
        if (zeros.empty() || zeros_in(draw_pass()).empty()) return s;
    }
    // This is reached only when no state below 2^24 fits, and the test then goes on from state 0.
    ADD_FAILURE() << "no such state";
    return 0;
}

struct PlacementCase {
    const char* name;
    std::vector<int> zeros;  // 0 star[1].roomX, 1 star[1].roomY, ... 15 star[8].roomY
};
// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class StarPlacement : public NewGame, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(StarPlacement, DrawsAllSixteenAgainOnAZero) {
    const std::uint32_t s = find_state(GetParam().zeros);
    platform::set_random_state(s);
    std::vector<float> want = draw_pass();
    // want is the pass the placement should end with: the first pass when it has no zero,
    // otherwise the second. after is the state once those 16 or 32 draws are done.
    if (!GetParam().zeros.empty()) want = draw_pass();
    const std::uint32_t after = platform::random_state();

    // Replaying from s makes star_placement see the same numbers the expectation drew.
    platform::set_random_state(s);
    game::star_placement();
    std::vector<float> got;
    for (int k = 1; k <= 8; ++k) {
        got.push_back(game::star[k].roomX);
        got.push_back(game::star[k].roomY);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(platform::random_state(), after);  // no draw more or less
}

// Index i is star[i / 2 + 1], roomX when i is even and roomY when odd. So 7 is star[4].roomY, 15
// is star[8].roomY, and 2 and 9 are star[2].roomX and star[5].roomY.
INSTANTIATE_TEST_SUITE_P(FirstPass, StarPlacement,
                         ::testing::Values(PlacementCase{"NoZero", {}},
                                           PlacementCase{"FirstColumnZero", {0}},
                                           PlacementCase{"MiddleRowZero", {7}},
                                           PlacementCase{"LastRowZero", {15}},
                                           PlacementCase{"TwoZeros", {2, 9}}),
                         testing_support::NameFrom(&PlacementCase::name));

TEST_F(NewGame, StarsNeverLieOnTheWorldsOuterRoomsOrPastThem) {
    // Samples 168 states, 0 and then every 99991 up to 16698497. A floor of a draw times 100 is at
    // most 99, and the redraw on zero is expected to keep every value at least 1.
    for (std::uint32_t s = 0; s < (1u << 24); s += 99991) {
        platform::set_random_state(s);
        game::star_placement();
        for (int k = 1; k <= 8; ++k) {
            EXPECT_GE(game::star[k].roomX, 1) << s;
            EXPECT_LE(game::star[k].roomX, 99) << s;
            EXPECT_GE(game::star[k].roomY, 1) << s;
            EXPECT_LE(game::star[k].roomY, 49) << s;
        }
    }
}

}  // namespace
