// The key loop: its 8000 polls, the keys it acts on, stock gates and the
// start points of the sword and the boomerang.
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/case_names.h"

namespace {

using game::Flow;
using testing_support::push_key;

// Each case starts with the hero at (100, 100) facing 2, which is up: the Movement rows map a to 1
// (left), w to 2 (up), x to 3 (down) and d to 4 (right), matching the names used for the Aim
// suite.
class KeyLoop : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        game::hero.x = 100;
        game::hero.y = 100;
        game::hero.facing = 2;
    }
    // Pushes every key into the ring in order before one call of key_loop; any keys the loop does
    // not reach stay in platform::key_ring for the next frame.
    Flow run(const std::vector<std::string>& keys) {
        for (const auto& k : keys) push_key(k);
        return game::key_loop();
    }
};

// With nothing typed the loop still runs through its 8000 polls, and the count then wraps back to
// 0 rather than staying at 8000.
TEST_F(KeyLoop, EmptyRingMakesAllPollsAndChangesNothing) {
    EXPECT_EQ(run({}), Flow::next);
    EXPECT_EQ(game::input.pollCount, 0);
    EXPECT_EQ(game::hero.x, 100);
    EXPECT_EQ(game::hero.y, 100);
    EXPECT_EQ(game::hero.facing, 2);
}

struct MoveCase {
    const char* key;
    float facing, x, y;
};
// Lets failure messages show the case by its key instead of as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.key; }

class Movement : public KeyLoop, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Movement, OnePixelAndTurn) {
    const MoveCase& c = GetParam();
    run({c.key});
    EXPECT_EQ(game::hero.facing, c.facing);
    EXPECT_EQ(game::hero.x, c.x);
    EXPECT_EQ(game::hero.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Keys, Movement,
                         ::testing::Values(MoveCase{"a", 1, 99, 100}, MoveCase{"d", 4, 101, 100},
                                           MoveCase{"w", 2, 100, 99}, MoveCase{"x", 3, 100, 101}),
                         testing_support::NameFrom(&MoveCase::key));

// Each poll takes one key, so four waiting keys use four polls: three steps right to x 103, then
// one down to y 101.
TEST_F(KeyLoop, WaitingKeysAreAllTakenInTypedOrder) {
    run({"d", "d", "d", "x"});
    EXPECT_EQ(game::hero.x, 103);
    EXPECT_EQ(game::hero.y, 101);
    EXPECT_EQ(game::hero.facing, 3);  // the last key typed
    EXPECT_EQ(platform::key_ring().size(), 0);
}

TEST_F(KeyLoop, KeysThatMatchNoRowAreDropped) {
    // Every stock is set to a non-zero value, so a matching lowercase key would change something;
    // nothing changing shows that only the exact lowercase keys are acted on.
    game::inventory = {5, 5, 5, 1, 5, 0};
    // Capitals, a digit, Enter, space, an arrow key (extended).
    run({"A", "D", "W", "X", "S", "K", "E", "C", "F", "1", "\r", " ", std::string("\0H", 2)});
    EXPECT_EQ(platform::key_ring().size(), 0);
    EXPECT_EQ(game::hero.x, 100);
    EXPECT_EQ(game::hero.y, 100);
    EXPECT_EQ(game::hero.facing, 2);
    EXPECT_EQ(game::inventory.crosses, 5);
    EXPECT_EQ(game::inventory.spCharges, 5);
    EXPECT_EQ(game::inventory.beastCharges, 5);
    EXPECT_EQ(game::inventory.bombs, 5);
    EXPECT_EQ(game::sword.active, 0);
    EXPECT_EQ(game::boomerang.active, 0);
    EXPECT_EQ(game::flash.request, 0);
}

// Only 10 of the 8000 polls are left: ten "d" keys are taken (x 100 to 110), five stay waiting,
// and reaching 8000 sets the count back to 0.
TEST_F(KeyLoop, StartsFromTheCountLeftByAnEarlierFrame) {
    game::input.pollCount = 7990;
    std::vector<std::string> keys(15, "d");
    EXPECT_EQ(run(keys), Flow::next);
    EXPECT_EQ(game::hero.x, 110);  // ten polls made
    EXPECT_EQ(platform::key_ring().size(), 5);
    EXPECT_EQ(game::input.pollCount, 0);
}

TEST_F(KeyLoop, MapKeyLeavesAtOnceAndIsNotCounted) {
    // "f" returns Flow::map as soon as it is read, so only the two "d" polls before it are
    // counted.
    EXPECT_EQ(run({"d", "d", "f", "d"}), Flow::map);
    EXPECT_EQ(game::hero.x, 102);
    EXPECT_EQ(game::input.pollCount, 2);
    EXPECT_EQ(platform::key_ring().size(), 1);  // the last "d" waits
}

TEST_F(KeyLoop, MapKeyOnTheLastPollKeepsTheCount) {
    // At 7999 a map key returns before the count can reach 8000 and wrap to 0.
    game::input.pollCount = 7999;
    EXPECT_EQ(run({"f"}), Flow::map);
    EXPECT_EQ(game::input.pollCount, 7999);
}

// Stock gates: a key takes a unit while its stock is not 0.
struct StockCase {
    const char* name;
    const char* key;
    // A pointer to member lets one test read and set whichever stock the row names.
    float game::Inventory::*stock;
    float before, after;
    // The global flag or mode that the key is expected to set.
    float* request;
    float request_after;
};
void PrintTo(const StockCase& c, std::ostream* os) { *os << c.name; }

class StockGate : public KeyLoop, public ::testing::WithParamInterface<StockCase> {};

// The gate is "not 0", not "above 0": a negative stock is still decremented (-2 to -3) and still
// sets the request.
TEST_P(StockGate, TakesAUnitOnlyWhileTheStockIsNotZero) {
    const StockCase& c = GetParam();
    game::inventory.*c.stock = c.before;
    run({c.key});
    EXPECT_EQ(game::inventory.*c.stock, c.after);
    EXPECT_EQ(*c.request, c.request_after);
}

using I = game::Inventory;
INSTANTIATE_TEST_SUITE_P(
    Keys, StockGate,
    ::testing::Values(
        StockCase{"CrossLast", "c", &I::crosses, 1, 0, &game::flash.request, 1},
        StockCase{"CrossNone", "c", &I::crosses, 0, 0, &game::flash.request, 0},
        StockCase{"CrossBelowZero", "c", &I::crosses, -2, -3, &game::flash.request, 1},
        StockCase{"SpLast", "v", &I::spCharges, 1, 0, &game::spMode.on, 1},
        StockCase{"SpNone", "v", &I::spCharges, 0, 0, &game::spMode.on, 0},
        StockCase{"BeastLast", "r", &I::beastCharges, 1, 0, &game::beastMode.on, 1},
        StockCase{"BeastNone", "r", &I::beastCharges, 0, 0, &game::beastMode.on, 0},
        StockCase{"BombLast", "e", &I::bombs, 1, 0, &game::bomb.request, 1},
        StockCase{"BombNone", "e", &I::bombs, 0, 0, &game::bomb.request, 0},
        StockCase{"BombBelowZero", "e", &I::bombs, -1, -2, &game::bomb.request, 1},
        StockCase{"BoomerangOwned", "k", &I::hasBoomerang, 1, 1, &game::boomerang.active, 1},
        StockCase{"BoomerangNotOwned", "k", &I::hasBoomerang, 0, 0, &game::boomerang.active, 0},
        StockCase{"BoomerangFlagNotOne", "k", &I::hasBoomerang, 2, 2, &game::boomerang.active, 0}),
    testing_support::NameFrom(&StockCase::name));

// Crosses go 5 to 3; bombs go 3 to 0 and the fourth "e" finds 0 and does nothing; both requests
// stay 1 rather than counting presses.
TEST_F(KeyLoop, EachPressTakesAUnitTheRequestStaysOne) {
    game::inventory.crosses = 5;
    game::inventory.bombs = 3;
    run({"c", "c", "e", "e", "e", "e"});
    EXPECT_EQ(game::inventory.crosses, 3);
    EXPECT_EQ(game::inventory.bombs, 0);
    EXPECT_EQ(game::flash.request, 1);
    EXPECT_EQ(game::bomb.request, 1);
}

// Start points of key s (blade origin) and key k (boomerang), from (100, 100).
struct AimCase {
    float facing;
    float sword_x, sword_y, boomerang_x, boomerang_y;
};
void PrintTo(const AimCase& c, std::ostream* os) { *os << "facing " << c.facing; }

class Aim : public KeyLoop, public ::testing::WithParamInterface<AimCase> {
protected:
    void SetUp() override {
        KeyLoop::SetUp();
        game::inventory.hasBoomerang = 1;
        // Left over from an earlier throw and swing.
        game::sword = {0, 3, 7, 8};
        // Read as active, returning, x, y: returning 1 and, for facing 0, (9, 10) must survive the
        // throw.
        game::boomerang = {0, 1, 9, 10};
        game::beastMode.timer = 44;
    }
};

TEST_P(Aim, StartPointsByFacing) {
    const AimCase& c = GetParam();
    game::hero.facing = c.facing;
    run({"s", "k"});
    EXPECT_EQ(game::sword.active, 1);
    EXPECT_EQ(game::sword.x, c.sword_x);
    EXPECT_EQ(game::sword.y, c.sword_y);
    EXPECT_EQ(game::boomerang.active, 1);
    EXPECT_EQ(game::boomerang.x, c.boomerang_x);
    EXPECT_EQ(game::boomerang.y, c.boomerang_y);
    // Only the fields of their rows.
    EXPECT_EQ(game::sword.timer, 3);
    EXPECT_EQ(game::boomerang.returning, 1);
    EXPECT_EQ(game::hero.facing, c.facing);
}

// The sword starts 2 pixels along the cross axis and 4 ahead only when facing right or down; the
// boomerang starts 4 ahead for right or down, else on the hero. Facing 0 still activates both but
// leaves x and y alone.
INSTANTIATE_TEST_SUITE_P(
    Facings, Aim,
    ::testing::Values(AimCase{1, 100, 102, 100, 100}, AimCase{4, 104, 102, 104, 100},
                      AimCase{2, 102, 100, 100, 100}, AimCase{3, 102, 104, 100, 104},
                      AimCase{0, 7, 8, 9, 10}),  // no facing: unchanged
    ([](const auto& info) {
        // Indexed by facing, so every row must use a facing from 0 to 4.
        const char* const facings[] = {"None", "Left", "Up", "Down", "Right"};
        return std::string("Facing") + facings[static_cast<int>(info.param.facing)];
    }));

// Each start point uses the hero's place and facing at the moment its key is read: "s" after two
// steps right gives (102 + 4, 100 + 2); "k" after a step down gives (102, 101 + 4).
TEST_F(KeyLoop, StartPointsFollowTheHeroWithinOneFrame) {
    game::inventory.hasBoomerang = 1;
    run({"d", "d", "s", "x", "k"});
    EXPECT_EQ(game::sword.x, 106);  // facing right at x 102
    EXPECT_EQ(game::sword.y, 102);
    EXPECT_EQ(game::boomerang.x, 102);  // facing down at y 101
    EXPECT_EQ(game::boomerang.y, 105);
}

TEST_F(KeyLoop, BeastKeyLeavesTheTimer) {
    // Two charges, so the gate opens; the key only switches the mode on and must not restart the
    // timer.
    game::inventory.beastCharges = 2;
    game::beastMode.timer = 500;
    run({"r"});
    EXPECT_EQ(game::beastMode.on, 1);
    EXPECT_EQ(game::beastMode.timer, 500);
}

}  // namespace
