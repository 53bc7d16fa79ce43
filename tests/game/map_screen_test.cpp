// The map screen: one pixel per room, the prompt and the typed line, and
// the frame that follows it.
#include <map>
#include <string>
#include <utility>

#include "fixtures/screen_pictures.h"
#include "harness.h"

namespace {

using Point = std::pair<int, int>;

class MapScreenTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        // The frame head left foreground 15 and the outdoor background.
        testing_support::paint_screen(2);
        const int rooms[8][2] = {{10, 10}, {20, 5},  {25, 25}, {60, 40},
                                 {60, 40}, {99, 49}, {1, 1},   {50, 37}};
        for (int k = 1; k <= 8; ++k)
            game::star[k] = {k == 2 ? game::num(0) : game::num(1), game::num(rooms[k - 1][0]),
                             game::num(rooms[k - 1][1])};
        game::room.x = 30;
        game::room.y = 12;
    }
    // Types a line and Enter for the map's line input.
    void type(const std::string& line) {
        for (char c : line) testing_support::push_key(std::string(1, c));
        testing_support::push_key("\r");
    }
    bool cell_has(int row, int column, int colour) {
        for (int y = 8 * (row - 1); y < 8 * row; ++y)
            for (int x = 8 * (column - 1); x < 8 * column; ++x)
                if (platform::pixel(x, y) == colour) return true;
        return false;
    }
};

TEST_F(MapScreenTest, ShowsStarsHousesHeroAndBorder) {
    type("");
    game::map_screen();

    std::map<Point, int> want;
    // Stars, found or not; two in one room make one dot.
    for (Point p : {Point{10, 10}, {20, 5}, {60, 40}, {99, 49}, {1, 1}}) want[p] = 6;
    // The fixed houses, over any star on the same room.
    want[{25, 25}] = 12;
    want[{75, 25}] = 12;
    want[{50, 2}] = 7;
    want[{50, 37}] = 0;
    want[{50, 49}] = 0;
    want[{98, 25}] = 8;
    want[{50, 25}] = 8;
    want[{2, 25}] = 8;
    want[{30, 12}] = 15;                               // the hero's room
    for (int x = 1; x <= 101; ++x) want[{x, 51}] = 7;  // under the map
    for (int y = 1; y <= 51; ++y) want[{101, y}] = 7;  // right of it

    int wrong = 0;
    for (int y = 0; y <= 80; ++y)
        for (int x = 0; x <= 160; ++x) {
            auto it = want.find({x, y});
            const int expected = it == want.end() ? 2 : it->second;
            if (platform::pixel(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                              << int(platform::pixel(x, y)) << ", not " << expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(platform::pixel(0, 51), 2) << "no border left of the map";
    EXPECT_EQ(platform::pixel(101, 0), 2) << "no border above it";
}

struct HeroRoomCase {
    int x, y;
};

TEST_F(MapScreenTest, HerosRoomShowsWhiteOverAnything) {
    const HeroRoomCase cases[] = {{0, 0}, {100, 50}, {75, 25}, {60, 40}, {50, 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "room (" << c.x << ", " << c.y << ")");
        SetUp();
        game::room.x = game::num(c.x);
        game::room.y = game::num(c.y);
        type("");
        game::map_screen();
        EXPECT_EQ(platform::pixel(c.x, c.y), 15);
    }
}

TEST_F(MapScreenTest, ClearsToTheBackgroundOfTheFrame) {
    testing_support::paint_screen(0);  // inside a dark house
    platform::draw_line(0, 150, 319, 150, 4);
    type("");
    game::map_screen();
    EXPECT_EQ(platform::pixel(200, 150), 0);
    EXPECT_EQ(platform::pixel(50, 37), 0) << "a dark house's dot cannot be seen";
    EXPECT_EQ(platform::pixel(50, 25), 8);
}

TEST_F(MapScreenTest, PromptsOnRowTwelveAndReadsTheLine) {
    game::input.pollCount = 1234;
    type("ab");
    game::map_screen();
    EXPECT_EQ(game::input.answer, "ab");
    EXPECT_TRUE(cell_has(12, 1, 15)) << "the question mark";
    EXPECT_FALSE(cell_has(12, 2, 15)) << "the blank after it";
    EXPECT_TRUE(cell_has(12, 3, 15)) << "the typed a";
    EXPECT_TRUE(cell_has(12, 4, 15)) << "the typed b";
    EXPECT_FALSE(cell_has(11, 1, 15));
    EXPECT_EQ(game::input.pollCount, 1234) << "the key loop's count is kept";
    EXPECT_EQ(game::room.x, 30);
}

TEST_F(MapScreenTest, EmptyLineEndsTheMapAtOnce) {
    type("");
    game::map_screen();
    EXPECT_EQ(game::input.answer, "");
    EXPECT_FALSE(cell_has(12, 3, 15));
    EXPECT_EQ(platform::key_ring().size(), 0);
}

// The whole program: "f" in the middle of a frame's polls shows the map;
// the frame after it makes only the polls that were missing.
TEST(MapScreenInTheGame, NextFrameMakesOnlyTheMissingPolls) {
    testing_support::GameRun run;
    run.keys[0] = {"1"};
    run.keys[2] = {"d", "d", "f", "\r"};
    int polls_after_map = -1, polls_after_next = -1;
    int map_border = -1, border_after = -1;
    run.on_frame = [&](int frame) {
        if (frame == 3) {
            polls_after_map = static_cast<int>(game::input.pollCount);
            map_border = platform::pixel(101, 51);
        }
        if (frame == 4) {
            polls_after_next = static_cast<int>(game::input.pollCount);
            border_after = platform::pixel(101, 51);
        }
    };
    run.stop_at = 5;
    run.run();
    EXPECT_EQ(polls_after_map, 2) << "the two d's were counted, the f was not";
    EXPECT_EQ(map_border, 7) << "the map is on the screen the next frame head shows";
    EXPECT_EQ(polls_after_next, 0) << "the next frame completed the 8000";
    EXPECT_NE(border_after, 7);
    EXPECT_EQ(game::hero.x, 102);
}

}  // namespace
