// The game state's own rules: arithmetic on game numbers is worked in
// double and rounded to float once.
#include "harness.h"

namespace {

// Above 2^24 a float holds only even numbers: rounding each step on its own
// would lose the ones that the sum in double keeps.
TEST(GameNumbers, SumIsWorkedInDoubleAndRoundedToFloatOnce) {
    const game::num big = 16777216;  // 2^24
    EXPECT_EQ(game::sum(big, 1, 6), 16777224.0f);  // 2^24 + 7, a tie: to even
    EXPECT_EQ(game::sum(big, 1, 1), 16777218.0f);  // in float steps: 2^24
}

}  // namespace
