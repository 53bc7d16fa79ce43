// The game state's own rules: arithmetic on game numbers is worked in
// double and rounded to float once; a slot outside 1..N of a slot table
// stops the program with a message instead of reading or writing the record
// next to the table (enemy[0].hp would be crossPile.bonus).
#include <utility>

#include "harness.h"

namespace {

// Above 2^24 a float holds only even numbers: rounding each step on its own
// would lose the ones that the sum in double keeps.
TEST(GameNumbers, SumIsWorkedInDoubleAndRoundedToFloatOnce) {
    const game::num big = 16777216;                // 2^24
    EXPECT_EQ(game::sum(big, 1, 6), 16777224.0f);  // 2^24 + 7, a tie: to even
    EXPECT_EQ(game::sum(big, 1, 1), 16777218.0f);  // in float steps: 2^24
}

class SlotsDeathTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(SlotsDeathTest, SlotOutsideTheTableStopsTheProgram) {
    struct Case {
        const char* name;
        void (*access)();
        const char* message;
    };
    const Case cases[] = {
        {"enemy[0] written", [] { game::enemy[0].hp = 7; }, "slot 0 of a table of slots 1\\.\\.8"},
        {"enemy[9] written", [] { game::enemy[9].alive = 1; },
         "slot 9 of a table of slots 1\\.\\.8"},
        {"star[-1] written", [] { game::star[-1].here = 0; },
         "slot -1 of a table of slots 1\\.\\.8"},
        {"bigHeart[3] written", [] { game::bigHeart[3].here = 1; },
         "slot 3 of a table of slots 1\\.\\.2"},
        {"bombPickup[0] read", [] { (void)std::as_const(game::bombPickup)[0].roll; },
         "slot 0 of a table of slots 1\\.\\.2"},
        {"drop[9] read", [] { (void)std::as_const(game::drop)[9].x; },
         "slot 9 of a table of slots 1\\.\\.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.access(), c.message);
    }
}

}  // namespace
