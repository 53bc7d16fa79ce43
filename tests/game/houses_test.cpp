// Houses seen from outside: the choice of house by room, the pictures of
// the five kinds, and the door box.
#include <string>
#include <vector>

#include "fixtures/screen_pictures.h"
#include "harness.h"

namespace {

using game::HouseKind;
using testing_support::Legend;
using testing_support::patch;
using testing_support::rows;

// Each case repaints the screen in this colour before drawing, so any pixel a house leaves alone
// reads back as blank and shows as '.' in the legend.
constexpr int blank = 1;  // the screen is painted blue first: black shows
// These letters are the ones the LookCase colour fields and the outline's 'k' door use; they are
// what patch writes for each colour index, so a compared picture must use only them and '.'.
const Legend legend = {{0, 'k'}, {blank, '.'}, {6, 'b'}, {8, 'g'}, {12, 'r'}, {15, 'w'}, {43, 'a'}};

class HousesTest : public testing_support::SectionTest {
protected:
    // The tests call SetUp again at the head of each case. The base SetUp resets the game state,
    // so the star table and the house sound handle must be set again here, after it. Clearing the
    // sound log first means house_loops counts only what the current case started.
    void SetUp() override {
        SectionTest::SetUp();
        backend.sounds.clear();
        testing_support::paint_screen(blank);
        // house_loops matches loop events against this handle, so the test must open the sound
        // itself before any house is drawn.
        game::sounds.house = platform::open_sound("house.ogg");
        // Star k in room (10 + k, 40), all still to be found.
        for (int k = 1; k <= 8; ++k) game::star[k] = {1, game::num(10 + k), 40};
    }
    void put_in_room(int x, int y) {
        game::room.x = game::num(x);
        game::room.y = game::num(y);
    }
    // Entering a house starts the house sound looping. The door tests expect exactly one such
    // event on entry and none otherwise.
    int house_loops() const {
        int n = 0;
        for (const auto& e : backend.sounds)
            if (e.kind == platform::SoundEvent::loop && e.handle == game::sounds.house) ++n;
        return n;
    }
};

struct SelectCase {
    const char* name;
    int x, y;
    int star_moved_here;  // slot put into this room, 0 for none
    bool star_taken;
    HouseKind want;
};

TEST_F(HousesTest, ChoosesTheHouseOfTheRoomStarRoomsFirst) {
    const SelectCase cases[] = {
        {"big heart west", 25, 25, 0, false, HouseKind::big_heart},
        {"big heart east", 75, 25, 0, false, HouseKind::big_heart},
        {"church", 50, 2, 0, false, HouseKind::church},
        {"dark house of SP", 50, 37, 0, false, HouseKind::dark},
        {"dark house of beast", 50, 49, 0, false, HouseKind::dark},
        {"grey house of the boomerang", 98, 25, 0, false, HouseKind::grey},
        {"save house 1", 50, 25, 0, false, HouseKind::grey},
        {"save house 2", 2, 25, 0, false, HouseKind::grey},
        {"first star", 11, 40, 0, false, HouseKind::star},
        {"last star", 18, 40, 0, false, HouseKind::star},
        {"star already taken", 13, 40, 0, true, HouseKind::star},
        {"star on the boomerang room", 98, 25, 3, false, HouseKind::star},
        {"star on save house 1", 50, 25, 8, false, HouseKind::star},
        {"plain room", 51, 25, 0, false, HouseKind::none},
        {"one row off", 25, 26, 0, false, HouseKind::none},
        {"corner", 0, 0, 0, false, HouseKind::none},
    };
    // SetUp is rerun for each case so that a star moved or marked taken in one case does not carry
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Putting a star into a room that also has a fixed house, such as the boomerang room or
        // save house 1, checks that the star house wins there.
        if (c.star_moved_here) game::star[c.star_moved_here] = {1, game::num(c.x), game::num(c.y)};
        // The "star already taken" case clears every star's here flag and still expects a star
        // house, so the choice goes by the star's room, not by whether it is still to be found.
        if (c.star_taken)
            for (int k = 1; k <= 8; ++k) game::star[k].here = 0;
        put_in_room(c.x, c.y);
        EXPECT_EQ(game::house_select(), c.want);
    }
}

// The shared outline at x 186..214, y 43..62: R roof, U upper walls (rows
// 54 to 58), L lower walls (59 to 61), k the black door.
// clang-format off
const std::vector<std::string> outline = {
    ".............................",  // 43
    ".............................",
    ".............................",
    ".............................",
    ".............................",
    ".............................",
    ".............................",  // 49
    "....RRRRRRRRRRRRRRRRRRRRR....",  // 50
    "...RRRRRRRRRRRRRRRRRRRRRRR...",
    "..RRRRRRRRRRRRRRRRRRRRRRRRR..",
    ".RRRRRRRRRRRRRRRRRRRRRRRRRRR.",
    "....UUUUUUUUUUUUUUUUUUUUU....",  // 54
    "....UUUUUUUUUUUUUUUUUUUUU....",
    "....UUUUUUUUUUUUUUUUUUUUU....",
    "....UUUUUUUUUUUUUUUUUUUUU....",
    "....UUUUUkkkkkkkkkkkUUUUU....",  // 58
    "....LLLLLkkkkkkkkkkkLLLLL....",
    "....LLLLLkkkkkkkkkkkLLLLL....",
    "....LLLLLkkkkkkkkkkkLLLLL....",  // 61
    ".............................",
};
// clang-format on

std::vector<std::string> coloured(char roof, char upper, char lower) {
    // Copies the shared outline and swaps R, U and L for the given legend letters. Every other
    // character, the door 'k' and '.', stays as it is.
    auto art = outline;
    for (auto& row : art)
        for (char& ch : row) ch = ch == 'R' ? roof : ch == 'U' ? upper : ch == 'L' ? lower : ch;
    return art;
}

// Maps a screen point to the outline's indices, with its origin at (186, 43). For example, (200,
// 47) becomes row 4, column 14. Points outside x 186..214, y 43..62 would index past the picture.
void set_art(std::vector<std::string>& art, int x, int y, char ch) {
    art[static_cast<std::size_t>(y - 43)][static_cast<std::size_t>(x - 186)] = ch;
}

struct LookCase {
    const char* name;
    int room_x, room_y;
    char roof, upper, lower;
};

TEST_F(HousesTest, DrawsEachKindInItsColours) {
    const LookCase cases[] = {
        {"star house", 11, 40, 'b', 'a', 'a'}, {"big-heart house", 25, 25, 'b', 'r', 'r'},
        {"church", 50, 2, 'b', 'w', 'w'},      {"dark house", 50, 37, 'b', 'k', 'b'},
        {"grey house", 98, 25, 'g', 'g', 'g'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        put_in_room(c.room_x, c.room_y);
        // The kind comes from house_select, so the church and dark extras below follow the room
        // and not the case name.
        const HouseKind kind = game::house_select();
        auto want = coloured(c.roof, c.upper, c.lower);
        if (kind == HouseKind::church) {
            // The cross over the roof: x 200 from y 44 to 50, y 47 from x 196 to 203.
            for (int y = 44; y <= 50; ++y) set_art(want, 200, y, 'w');
            for (int x = 196; x <= 203; ++x) set_art(want, x, 47, 'w');
        }
        // The expected ring is taken from the platform's own circle. It is drawn onto the screen,
        // every black pixel inside the patch is copied into the picture as 'k', and then the
        // screen is repainted so the house draw starts from blank.
        if (kind == HouseKind::dark) {
            // The ring is the platform's circle for this centre and radius, drawn last.
            platform::draw_circle(200, 45, 6, 0);
            for (int y = 43; y <= 62; ++y)
                for (int x = 186; x <= 214; ++x)
                    if (platform::pixel(x, y) == 0) set_art(want, x, y, 'k');
            testing_support::paint_screen(blank);
        }
        // (100, 100) lies outside the door box, so drawing must not take the hero inside.
        game::hero.x = 100;
        game::hero.y = 100;
        game::house_exteriors(kind);
        // A 29 by 20 patch covers x 186..214 and y 43..62, the whole outline.
        EXPECT_EQ(patch(186, 43, 29, 20, legend), rows(want));
        // The box starts at y 38, not 43, so the dark ring's top at y 40 may lie above the patch
        // without counting as stray drawing.
        EXPECT_EQ(testing_support::pixels_outside(186, 38, 214, 62, blank), 0);
        EXPECT_EQ(game::hero.inside, 0);
    }
}

// The four extremes are black and the centre stays blank, so the ring is an outline and not a
// filled disc. Its bottom at y 50 lands on the roof's top row.
TEST_F(HousesTest, DarkRingSitsOnTheRoof) {
    put_in_room(50, 49);
    game::house_exteriors(HouseKind::dark);
    // Its top, sides and bottom; the bottom covers the roof's top row.
    EXPECT_EQ(platform::pixel(200, 40), 0);
    EXPECT_EQ(platform::pixel(194, 45), 0);
    EXPECT_EQ(platform::pixel(206, 45), 0);
    EXPECT_EQ(platform::pixel(200, 50), 0);
    EXPECT_EQ(platform::pixel(200, 45), blank);
}

struct DoorCase {
    int x, y;
    bool enters;
};

TEST_F(HousesTest, DoorBoxTakesTheHeroInOnlyWithinItsBounds) {
    // Taken together, the cases put the box at x 190..210 and y 50..61, edges included. Each false
    // case lies one pixel or more outside.
    const DoorCase cases[] = {
        {190, 50, true},  {210, 61, true},  {190, 61, true},  {210, 50, true},
        {200, 55, true},  {189, 55, false}, {211, 55, false}, {200, 49, false},
        {200, 62, false}, {188, 52, false}, {212, 52, false}, {200, 65, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero at (" << c.x << ", " << c.y << ")");
        SetUp();
        put_in_room(50, 25);
        // Background 2 is not a value entry sets in these tests, so finding it still 2 shows that
        // entry did not happen.
        game::screen.background = 2;
        game::hero.x = game::num(c.x);
        game::hero.y = game::num(c.y);
        game::house_exteriors(game::house_select());
        if (c.enters) {
            EXPECT_EQ(game::hero.inside, 1);
            EXPECT_EQ(game::hero.x, 170);
            EXPECT_EQ(game::hero.y, 140);
            EXPECT_EQ(house_loops(), 1);
        } else {
            EXPECT_EQ(game::hero.inside, 0);
            EXPECT_EQ(game::hero.x, c.x);
            EXPECT_EQ(game::hero.y, c.y);
            EXPECT_EQ(game::screen.background, 2);
            EXPECT_EQ(house_loops(), 0);
        }
    }
}

struct EntryCase {
    const char* name;
    int room_x, room_y;
    int star_moved_here;
    int background;
};

TEST_F(HousesTest, EntryGivesTheBackgroundOfTheKind) {
    // Only the grey house gives background 14. The last case puts a star in a grey-house room and
    // gets 0, so the star kind decides the background.
    const EntryCase cases[] = {
        {"star house", 12, 40, 0, 0}, {"big-heart house", 75, 25, 0, 0},
        {"church", 50, 2, 0, 0},      {"dark house", 50, 49, 0, 0},
        {"grey house", 2, 25, 0, 14}, {"star house on a grey house room", 98, 25, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.star_moved_here)
            game::star[c.star_moved_here] = {1, game::num(c.room_x), game::num(c.room_y)};
        put_in_room(c.room_x, c.room_y);
        game::screen.background = 2;
        // (200, 61) is on the bottom edge of the door box, so every case enters.
        game::hero.x = 200;
        game::hero.y = 61;
        game::house_exteriors(game::house_select());
        EXPECT_EQ(game::hero.inside, 1);
        EXPECT_EQ(game::screen.background, c.background);
        // The room stays: the interior belongs to it.
        EXPECT_EQ(game::room.x, c.room_x);
        EXPECT_EQ(game::room.y, c.room_y);
    }
}

TEST_F(HousesTest, NothingIsDrawnOrEnteredWhileInsideOrWithoutAHouse) {
    game::hero.x = 200;
    game::hero.y = 55;

    // In the first half, the hero stands inside the door box but is already inside. In the second
    // half, the room has no house.
    put_in_room(50, 25);
    game::hero.inside = 1;
    game::screen.background = 14;
    game::house_exteriors(game::house_select());
    // The box from (0, 0) to (-1, -1) holds no pixel, so every non-blank pixel on the screen is
    // counted.
    EXPECT_EQ(testing_support::pixels_outside(0, 0, -1, -1, blank), 0);
    EXPECT_EQ(game::hero.x, 200);
    EXPECT_EQ(game::screen.background, 14);

    put_in_room(51, 25);
    game::hero.inside = 0;
    game::screen.background = 2;
    game::house_exteriors(game::house_select());
    EXPECT_EQ(testing_support::pixels_outside(0, 0, -1, -1, blank), 0);
    EXPECT_EQ(game::hero.inside, 0);
    EXPECT_EQ(house_loops(), 0);
}

}  // namespace
