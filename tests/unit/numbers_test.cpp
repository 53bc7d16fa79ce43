// Random numbers, the timer, floor and the decimal text of numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "headless.h"
#include "platform.h"
#include "runtime.h"

namespace {

class NumbersTest : public ::testing::Test {
protected:
    platform::HeadlessBackend backend;
    void SetUp() override { platform::start(backend); }
};

// A non-negative number gets a leading space where a negative one gets a minus sign, and the zero
// before the point is dropped. At most seven significant digits are kept, and the exponent form
// takes over above 9999999 or below 1e-7.
TEST(NumberToString, PlainAndExponentForms) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        const char* text;
    };
    // Negative zero prints as " 0", and NaN prints as " NaN" without a sign whatever its sign bit.
    // The float maximum and the smallest denormal both come out rounded to seven digits in E form.
    const Case cases[] = {
        {0, " 0"},
        {35, " 35"},
        {300, " 300"},
        {-1, "-1"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {100, " 100"},
        {1234567, " 1234567"},
        {9999999, " 9999999"},
        {12345678, " 1.234568E+07"},
        {10000000, " 1E+07"},
        {16777215, " 1.677722E+07"},  // rounded to seven digits
        {-123.456f, "-123.456"},
        {0.1f, " .1"},
        {1e-7f, " .0000001"},  // the smallest plain form
        {1.5e-7f, " 1.5E-07"},
        {1e-8f, " 1E-08"},
        {1e-9f, " 1E-09"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {-0.0f, " 0"},
        {inf, " Inf"},
        {-inf, "-Inf"},
        {nan, " NaN"},
        {-nan, " NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::number_to_string(c.x), c.text) << c.x;
}

TEST_F(NumbersTest, RandomNumbersFollowTheGeneratorFromTheStartState) {
    // The state after start is fixed, so the whole sequence can be checked against constant
    // values.
    EXPECT_EQ(platform::random_state(), 327680u);
    const std::uint32_t states[] = {11837123, 8949370, 9722709, 4858052, 5065847};
    for (std::uint32_t s : states) {
        // Each draw is the new 24-bit state divided by 2^24, rounded to float. The state is then
        // kept for the next draw.
        EXPECT_EQ(platform::random_number(), static_cast<float>(s / 16777216.0));
        EXPECT_EQ(platform::random_state(), s);
    }
    // Calling start again resets the generator, so the first draw repeats.
    platform::start(backend);
    EXPECT_EQ(platform::random_number(), static_cast<float>(states[0] / 16777216.0));
}

// For k = 7 and the largest state, 16777215/16777216 * 7 is about 6.9999996, which floors to 6.
// Multiplying that largest draw by 2^24 gives 16777215, one below the limit.
TEST_F(NumbersTest, RollsReachBothEndsAndNeverTheLimit) {
    // The states before 0 and before 2^24 - 1: the smallest and largest draws.
    struct Case {
        std::uint32_t before;
        double k;
        double roll;
    };
    const Case cases[] = {
        {13497921, 7, 0},
        {12895468, 7, 6},
        {12895468, 2, 1},
        {12895468, 16777216, 16777215},
    };
    for (const auto& c : cases) {
        platform::set_random_state(c.before);
        // The float draw is widened to double. Checking r < 1.0 shows the largest state does not
        // round up to 1 as a float.
        const double r = platform::random_number();
        EXPECT_LT(r, 1.0);
        EXPECT_EQ(platform::floor_value(r * c.k), c.roll) << c.before << " x " << c.k;
    }
    // The floor goes toward negative infinity rather than truncating, so -0.5 gives -1 and not 0.
    EXPECT_EQ(platform::floor_value(-0.5), -1);
}

// Builds a double whose upper 32 bits are h and whose lower 32 bits hold a fixed nonzero pattern.
// Every expected state here is fully determined by h and the old state, so the lower half has no
// effect.
double with_upper_half(std::uint32_t h) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(h) << 32 | 0x12345678u);
}

TEST_F(NumbersTest, SeedKeepsTheLowByteAndTakesTheFoldedUpperHalf) {
    struct Case {
        std::uint32_t before;
        double seed;
        std::uint32_t after;
    };
    // The new state is (upper16 ^ lower16 of h) << 8 with the old low byte kept. For example,
    // 0x000001 seeded with h = 0xabcd1234 gives 0xb9f9 << 8 | 0x01 = 0xb9f901.
    const Case cases[] = {
        {0x123456, 2.0, 0x400056},  // h = 0x40000000, folded 0x4000
        {327680, 2.0, 0x400000},
        {0xffffff, 0.0, 0x0000ff},
        {0x000001, with_upper_half(0xabcd1234), 0xb9f901},  // 0x1234 ^ 0xabcd
    };
    for (const auto& c : cases) {
        platform::set_random_state(c.before);
        platform::seed_random(c.seed);
        EXPECT_EQ(platform::random_state(), c.after) << std::hex << c.before << " " << c.seed;
    }
}

TEST_F(NumbersTest, SeedsWhoseFoldedHalvesAgreeGiveOneState) {
    // 0x40000000 and 0x40010001 both fold to 0x4000 in their low 16 bits.
    const double a = with_upper_half(0x40000000);
    const double b = with_upper_half(0x40010001);
    ASSERT_NE(a, b);
    platform::set_random_state(0x5a5a5a);
    platform::seed_random(a);
    const std::uint32_t from_a = platform::random_state();
    platform::set_random_state(0x5a5a5a);
    platform::seed_random(b);
    EXPECT_EQ(platform::random_state(), from_a);
}

TEST_F(NumbersTest, TimerCountsWholeTicksOfOneEighteenPointTwoSecond) {
    struct Case {
        double ms;
        double ticks;
    };
    // Ticks are ms * 18.2 / 1000 rounded to the nearest whole tick, and the result is ticks / 18.2
    // as a float. For instance, 86399999 ms is about 1572479.98 ticks, which rounds to 1572480.
    const Case cases[] = {
        {0, 0},
        {1000, 18},    // 18.2
        {1030, 19},    // 18.746
        {2500, 46},    // 45.5: halves go to the even tick
        {7500, 136},   // 136.5
        {12500, 228},  // 227.5
        {43200000, 786240},
        {86399999, 1572480},
    };
    for (const auto& c : cases) {
        backend.clock_ms = c.ms;
        EXPECT_EQ(platform::timer_seconds(), static_cast<float>(c.ticks / 18.2)) << c.ms;
    }
}

}  // namespace
