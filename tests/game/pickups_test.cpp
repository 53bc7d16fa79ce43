// The random bomb pick-ups: rolls, placement, picture, touch and the cap.
#include <string>
#include <vector>

#include "harness.h"

namespace {

using testing_support::screen_shows;

// A pick-up at (x, y) drawn from (x - 1, y - 5): the bomb without its spark.
const std::vector<std::string> pickup_picture = {
    "......", "...F..", "...F..", "...F..", "...F..",
    "..8F..", ".8888.", ".8888.", "..88..", "......",
};

class PickupsTest : public testing_support::SectionTest {
protected:
    // The hero stands at (300, 195). A pick-up is placed at most at x 289 and y 189, and the touch
    // reach is 5, so no placement can touch the hero by chance.
    void SetUp() override {
        SectionTest::SetUp();
        // Both waiting, as after a new game.
        game::bombPickup[1].roll = 1;
        game::bombPickup[2].roll = 1;
        game::hero.x = 300;
        game::hero.y = 195;
    }

    // A lying pick-up is shown, has roll 0 and keeps its position.
    static void lying(int k, float x, float y) {
        game::bombPickup[k].roll = 0;
        game::bombPickup[k].shown = 1;
        game::bombPickup[k].x = x;
        game::bombPickup[k].y = y;
    }
};

// Replays n draws from state s; the state after them.
std::uint32_t after_draws(std::uint32_t s, int n) {
    // Finds the expected generator state for n draws by replaying from s, without knowing the
    // generator. It leaves the generator in that state.
    platform::set_random_state(s);
    for (int d = 0; d < n; ++d) platform::random_number();
    return platform::random_state();
}

TEST_F(PickupsTest, AWaitingPickupComesWhenItsRollIsZero) {
    // Pick-up 2 lies already; pick-up 1 rolls, then takes its x and y.
    lying(2, 250, 20);
    // The scripted roll comes out 0, so pick-up 1 appears this frame. Pick-up 2, already lying,
    // rolls nothing.
    ASSERT_TRUE(testing_support::set_rolls({{1000, 0}}));
    const std::uint32_t start = platform::random_state();
    game::bomb_pickups();
    const std::uint32_t end = platform::random_state();

    // The roll takes one draw. x and y take the next two, floored from 290 and 190, so end must be
    // the state after three draws.
    platform::set_random_state(after_draws(start, 1));
    const double x = platform::floor_value(double(platform::random_number()) * 290);
    const double y = platform::floor_value(double(platform::random_number()) * 190);
    EXPECT_EQ(end, platform::random_state());

    EXPECT_EQ(game::bombPickup[1].shown, 1);
    EXPECT_EQ(game::bombPickup[1].roll, 0);
    EXPECT_EQ(game::bombPickup[1].x, x);
    EXPECT_EQ(game::bombPickup[1].y, y);
    // The picture is drawn one position left of and five above the pick-up position.
    EXPECT_TRUE(screen_shows(int(x) - 1, int(y) - 5, pickup_picture));

    // Lying, it rolls no more; a waiting pick-up 2 rolls on alone.
    game::bombPickup[2].roll = 1;
    game::bombPickup[2].shown = 0;
    ASSERT_TRUE(testing_support::set_rolls({{1000, 5}}));
    const std::uint32_t before = platform::random_state();
    game::bomb_pickups();
    // Exactly one draw happens: waiting pick-up 2 rolls, while lying pick-up 1 draws nothing.
    EXPECT_EQ(platform::random_state(), after_draws(before, 1));
    EXPECT_EQ(game::bombPickup[2].roll, 5);
    EXPECT_EQ(game::bombPickup[1].x, x);
    EXPECT_EQ(game::bombPickup[1].shown, 1);
}

// The cases expect a gain to be added, and the pick-up taken, when stock plus gain is at most 61.
// Otherwise the stock is set to 61 and the pick-up stays. For example, 56 + 5 = 61 is taken, while
// 56 + 6 = 62 leaves 61 with the pick-up still shown. Negative stocks are added as they are: -3 +
// 5 = 2.
TEST_F(PickupsTest, StocksNearTheCapAgainstEachGain) {
    struct Case {
        float stock;
        double bonus;  // gain is bonus + 4
        float after;
        bool taken;
    } cases[] = {
        {0, 0, 4, true},    {55, 2, 61, true},  {56, 0, 60, true},  {56, 1, 61, true},
        {56, 2, 61, false}, {57, 0, 61, true},  {57, 1, 61, false}, {57, 2, 61, false},
        {58, 0, 61, false}, {60, 2, 61, false}, {-3, 1, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stock " << c.stock << ", gain " << c.bonus + 4);
        // Calling SetUp again clears the previous case, since each case scripts its own bonus
        // draw.
        SetUp();  // a fresh state for each case
        lying(1, 100, 100);
        lying(2, 200, 50);
        game::hero.x = 102;
        game::hero.y = 103;
        game::inventory.bombs = c.stock;
        ASSERT_TRUE(testing_support::set_rolls({{3, c.bonus}}));
        game::bomb_pickups();
        EXPECT_EQ(game::inventory.bombs, c.after);
        // The bonus is stored on the pick-up even when the pick-up stays lying.
        EXPECT_EQ(game::bombPickup[1].bonus, c.bonus);
        EXPECT_EQ(game::bombPickup[1].shown, c.taken ? 0 : 1);
        EXPECT_EQ(game::bombPickup[1].roll, c.taken ? 1 : 0);
        EXPECT_EQ(game::bombPickup[1].x, 100);
        EXPECT_EQ(game::bombPickup[2].shown, 1);
    }
}

// At 61 or above a touch draws no bonus at all. State 4321 must survive, and both pick-ups lying
// under the hero stay shown.
TEST_F(PickupsTest, AtTheCapATouchDoesNothingAndDrawsNothing) {
    for (float stock : {61.0f, 70.0f}) {
        SCOPED_TRACE(testing::Message() << "stock " << stock);
        SetUp();  // a fresh state for each case
        lying(1, 100, 100);
        lying(2, 100, 100);
        game::hero.x = 100;
        game::hero.y = 100;
        game::inventory.bombs = stock;
        platform::set_random_state(4321);
        game::bomb_pickups();
        EXPECT_EQ(platform::random_state(), 4321u);
        EXPECT_EQ(game::inventory.bombs, stock);
        EXPECT_EQ(game::bombPickup[1].shown, 1);
        EXPECT_EQ(game::bombPickup[2].shown, 1);
    }
}

// A touch needs the hero's x and y to be from 0 to 5 past the pick-up's. With bonus 1 the gain is
// 5, so a touch turns 10 bombs into 15.
TEST_F(PickupsTest, TheTouchBoxIsSixBySixPositions) {
    struct Case {
        int dx, dy;
        bool touches;
    } cases[] = {{0, 0, true},  {5, 5, true},  {5, 0, true},   {0, 5, true},
                 {6, 0, false}, {0, 6, false}, {-1, 0, false}, {0, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero at pick-up + (" << c.dx << ", " << c.dy << ")");
        SetUp();  // a fresh state for each case
        lying(1, 40, 60);
        lying(2, 200, 150);
        game::hero.x = float(40 + c.dx);
        game::hero.y = float(60 + c.dy);
        game::inventory.bombs = 10;
        ASSERT_TRUE(testing_support::set_rolls({{3, 1}}));
        game::bomb_pickups();
        EXPECT_EQ(game::inventory.bombs, c.touches ? 15 : 10);
    }
}

// Pick-up 1 is dealt with before pick-up 2. In the second case 55 + 6 reaches the cap, so pick-up
// 2 rolls no bonus and only one draw is made. In the third case 54 + 4 = 58, and then 58 + 6 = 64
// caps at 61, leaving pick-up 2 lying after two draws.
TEST_F(PickupsTest, BothTouchedInOneFrameAreDealtWithInOrder) {
    struct Case {
        float stock;
        double bonus1, bonus2;
        float after;
        bool first_taken, second_taken;
        int draws;
    } cases[] = {
        {50, 0, 1, 59, true, true, 2},   // 54, then 59
        {55, 2, 0, 61, true, false, 1},  // the first reaches the cap; the second stays untried
        {54, 0, 2, 61, true, false, 2},  // 58, then 64 is capped at 61
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stock " << c.stock);
        SetUp();  // a fresh state for each case
        lying(1, 100, 100);
        // The hero at (100, 100) is 2 and 1 past (98, 99), inside the touch box of both pick-ups.
        lying(2, 98, 99);
        game::hero.x = 100;
        game::hero.y = 100;
        game::inventory.bombs = c.stock;
        ASSERT_TRUE(testing_support::set_rolls({{3, c.bonus1}, {3, c.bonus2}}));
        const std::uint32_t start = platform::random_state();
        game::bomb_pickups();
        EXPECT_EQ(game::inventory.bombs, c.after);
        EXPECT_EQ(game::bombPickup[1].shown, c.first_taken ? 0 : 1);
        EXPECT_EQ(game::bombPickup[2].shown, c.second_taken ? 0 : 1);
        EXPECT_EQ(platform::random_state(), after_draws(start, c.draws));
    }
}

// Inside a house a pick-up is still placed and drawn by bomb_pickups, but one run of
// house_interior puts both back to waiting.
TEST_F(PickupsTest, IndoorsAPlacedPickupLivesOneFrame) {
    game::hero.inside = 1;
    game::room.x = 25;  // a big-heart house
    game::room.y = 25;
    lying(2, 10, 10);
    ASSERT_TRUE(testing_support::set_rolls({{1000, 0}}));
    game::bomb_pickups();
    ASSERT_EQ(game::bombPickup[1].shown, 1);
    const int x = int(game::bombPickup[1].x), y = int(game::bombPickup[1].y);
    EXPECT_TRUE(screen_shows(x - 1, y - 5, pickup_picture));
    game::house_interior();
    EXPECT_EQ(game::bombPickup[1].shown, 0);
    EXPECT_EQ(game::bombPickup[1].roll, 1);
    EXPECT_EQ(game::bombPickup[2].shown, 0);
    EXPECT_EQ(game::bombPickup[2].roll, 1);
}

}  // namespace
