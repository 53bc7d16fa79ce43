// The items inside the houses: their pictures, touch boxes and effects.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/save_files.h"
#include "fixtures/screen_pictures.h"
#include "harness.h"

namespace {

using game::Flow;
using testing_support::Legend;
using testing_support::patch;
using testing_support::rows;

constexpr int blank = 1;
// Maps colours to the characters used in the art below, so patch reads a screen area back as
// strings comparable with rows().
const Legend legend = {{0, 'k'},  {blank, '.'}, {4, 'R'},  {5, 'm'},
                       {10, 'G'}, {12, 'r'},    {15, 'w'}, {43, 'a'}};

// The fixture resets the hero to health 100 inside a house at a point clear of every touch box,
// with every item present.
class ItemsTest : public testing_support::SectionTest {
protected:
    testing_support::TempFolder folder;  // a save plant writes here

    void SetUp() override {
        SectionTest::SetUp();
        backend.sounds.clear();
        testing_support::paint_screen(blank);
        game::hero.inside = 1;
        game::hero.health = 100;
        game::hero.x = 100;  // in no touch box
        game::hero.y = 140;
        game::crossPile.here = game::spPile.here = 1;
        game::beastPile.here = game::boomerangItem.here = 1;
        game::bigHeart[1].here = game::bigHeart[2].here = 1;
        // Star k in room (10 + k, 40).
        for (int k = 1; k <= 8; ++k) game::star[k] = {1, game::num(10 + k), 40};
    }
    // These helpers turn the int coordinates into game::num before storing them.
    void put_in_room(int x, int y) {
        game::room.x = game::num(x);
        game::room.y = game::num(y);
    }
    void put_hero(int x, int y) {
        game::hero.x = game::num(x);
        game::hero.y = game::num(y);
    }
};

// ---- Pictures ------------------------------------------------------------------

struct PictureCase {
    const char* name;
    // The house room the item belongs to.
    int room_x, room_y;
    // The top left pixel of the art; the art's width and height give the rest of the box.
    int x0, y0;
    std::vector<std::string> art;
    std::function<void()> remove;  // takes the item away (none for the plants)
};

// Both save plants share one picture at (150, 105), 9 pixels wide by 16 high.
std::vector<PictureCase> picture_cases() {
    // clang-format off
    const std::vector<std::string> plant = {
        "G.G.G.G.G",  // 105
        ".GG.G.GG.",
        ".G.GGG.G.",
        "..GGGGG..",
        "..GGGGG..",
        "...GGG...",  // 110
        "...GGG...",
        "....G....",  // 112: the stalks meet
        "....G....",
        "....G....",
        "....G....",
        "....G....",
        "....G....",
        "....G....",
        "....G....",
        "....G....",  // 120
    };
    // clang-format on
    // clang-format off
    return {
        {"cross pile", 50, 2, 186, 105,
         {
             "....w...",  // 105
             "....w...",
             "....w...",
             "wwwwwwww",  // 108
             "....w...",
             "....w...",
             "....w...",  // 111
         },
         [] { game::crossPile.here = 0; }},
        {"save plant 2", 2, 25, 150, 105, plant, nullptr},
        {"save plant 1", 50, 25, 150, 105, plant, nullptr},
        {"boomerang", 98, 25, 150, 110,
         {
             "k....k",  // 110
             ".k..k.",
             "..kk..",
             "..kk..",
             ".k..k.",
             "k....k",  // 115
         },
         [] { game::boomerangItem.here = 0; }},
        {"SP pile", 50, 37, 180, 114,
         {
             ".RR..",  // 114
             "RRR..",
             "RRRR.",
             "RRRR.",
             "RRRR.",
             ".RRR.",
             "..RR.",  // 120
             "...RR",
             "....R",
             "....R",
             "....R",  // 124
         },
         [] { game::spPile.here = 0; }},
        {"beast pile", 50, 49, 180, 115,
         {
             "m....",  // 115
             "m....",
             "m....",
             "m....",
             "mm...",
             "mm...",  // 120
             "mm...",
             ".mm..",
             ".mm..",
             ".mm..",
             "..mm.",  // 125
             "..mm.",
             "..mm.",
             "..mm.",
             "...m.",
             "...mm",  // 130
             "....m",
             "....m",
             "....m",
             "....m",
             "....m",  // 135
         },
         [] { game::beastPile.here = 0; }},
        {"big heart 1", 25, 25, 140, 109,
         {
             "..rr...........rr..",  // 109
             "rrrrrr.......rrrrrr",
             "rrrrrrr.....rrrrrrr",
             "rrrrrrrr...rrrrrrrr",
             "rrrrrrrrr.rrrrrrrrr",
             "rrrrrrrrrrrrrrrrrrr",
             "rrrrrrrrrrrrrrrrrrr",  // 115
             ".rrrrrrrrrrrrrrrrr.",
             "..rrrrrrrrrrrrrrr..",
             "...rrrrrrrrrrrrr...",
             "....rrrrrrrrrrr....",
             ".....rrrrrrrrr.....",  // 120
             "......rrrrrrr......",
             ".......rrrrr.......",
             "........rrr........",
             ".........r.........",  // 124
         },
         [] { game::bigHeart[1].here = 0; }},
        {"star", 13, 40, 145, 110,
         {
             "a....a....a",  // 110
             ".a...a...a.",
             "..a..a..a..",
             "...a.a.a...",
             "....aaa....",
             "aaaaaa.....",  // 115
             "....a.a....",
             "...a...a...",
             "..a.....a..",
             ".a.......a.",
             "a.........a",  // 120
         },
         [] { game::star[3].here = 0; }},
    };
    // clang-format on
}

// Each case makes three checks: the item is drawn exactly in its box in its own room, nothing is
// drawn in the room below, and nothing is drawn once the item is taken.
TEST_F(ItemsTest, DrawsEachItemInItsOwnRoomWhilePresent) {
    for (const auto& c : picture_cases()) {
        SCOPED_TRACE(c.name);
        // The width is taken from the first art row, so every row of a picture must be the same
        // length.
        const int w = static_cast<int>(c.art[0].size());
        const int h = static_cast<int>(c.art.size());

        SetUp();
        put_in_room(c.room_x, c.room_y);
        // With the hero outside every touch box nothing is taken, and house_items returns
        // Flow::next.
        EXPECT_EQ(game::house_items(), Flow::next);
        EXPECT_EQ(patch(c.x0, c.y0, w, h, legend), rows(c.art));
        // No pixel outside the picture's box may differ from blank, so the picture draws nothing
        // stray.
        EXPECT_EQ(testing_support::pixels_outside(c.x0, c.y0, c.x0 + w - 1, c.y0 + h - 1, blank),
                  0);

        SetUp();
        // Same x, one room further down: a neighbouring room must show none of the item.
        put_in_room(c.room_x, c.room_y + 1);
        game::house_items();
        // The empty rectangle from (0, 0) to (-1, -1) leaves the whole screen to be checked
        // against blank.
        EXPECT_EQ(testing_support::pixels_outside(0, 0, -1, -1, blank), 0) << "room below";

        // The plants have no remove function and skip this step.
        if (c.remove) {
            SetUp();
            put_in_room(c.room_x, c.room_y);
            c.remove();
            game::house_items();
            EXPECT_EQ(testing_support::pixels_outside(0, 0, -1, -1, blank), 0) << "taken";
        }
    }
}

// ---- Touch boxes -----------------------------------------------------------------

struct BoxCase {
    const char* name;
    int room_x, room_y;
    // The hero positions that touch the item, bounds included.
    int x1, x2, y1, y2;
    // Reports whether the touch had its effect, which is not always a here flag; for a plant it is
    // the saved flag.
    std::function<bool()> taken;
};

// For each item, the hero is placed on each corner of its box, which must take it, and one pixel
// past the middle of each side, which must not.
TEST_F(ItemsTest, TouchBoxesIncludeTheirBoundsAndNothingBeyond) {
    const BoxCase cases[] = {
        {"cross pile", 50, 2, 187, 193, 105, 111, [] { return game::crossPile.here == 0; }},
        {"save plant 2", 2, 25, 150, 158, 105, 120, [] { return game::save.savedThisVisit == 1; }},
        {"save plant 1", 50, 25, 150, 158, 105, 120, [] { return game::save.savedThisVisit == 1; }},
        {"boomerang", 98, 25, 150, 155, 110, 115,
         [] { return game::inventory.hasBoomerang == 1 && game::boomerangItem.here == 0; }},
        {"SP pile", 50, 37, 180, 184, 109, 119, [] { return game::spPile.here == 0; }},
        {"beast pile", 50, 49, 180, 184, 109, 119, [] { return game::beastPile.here == 0; }},
        {"big heart 1", 25, 25, 140, 158, 109, 124, [] { return game::bigHeart[1].here == 0; }},
        {"big heart 2", 75, 25, 140, 158, 109, 124, [] { return game::bigHeart[2].here == 0; }},
        {"star", 14, 40, 145, 155, 105, 115, [] { return game::star[4].here == 0; }},
    };
    for (const auto& c : cases) {
        // The middle of the box is used for the outside probes; for the cross pile that is x (187
        // + 193) / 2 = 190 and y 108.
        const int mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
        struct Spot {
            int x, y;
            bool inside;
        };
        const Spot spots[] = {
            {c.x1, c.y1, true},    {c.x2, c.y2, true},    {c.x1, c.y2, true},
            {c.x2, c.y1, true},    {c.x1 - 1, my, false}, {c.x2 + 1, my, false},
            {mx, c.y1 - 1, false}, {mx, c.y2 + 1, false},
        };
        for (const auto& s : spots) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " with the hero at (" << s.x << ", " << s.y << ")");
            // Each spot starts afresh, so a take at one spot cannot hide a miss at the next.
            SetUp();
            put_in_room(c.room_x, c.room_y);
            put_hero(s.x, s.y);
            game::house_items();
            EXPECT_EQ(c.taken(), s.inside);
        }
    }
}

// ---- Effects -------------------------------------------------------------------

struct PileCase {
    const char* name;
    int room_x, room_y, hero_x, hero_y;
    // Points at the inventory field the pile adds to.
    game::num* stock;
    double start;
    // The bonus is floor(draw * roll_of), computed by the test from the same generator state.
    int roll_of;  // the bonus is a roll of this, 0 for none
    double fixed_gain;
    // Where the pile records the bonus it rolled; the beast pile has none.
    game::num* bonus;
};

// The stock must end at start + fixed_gain + bonus with no upper limit; the cross pile, for
// example, adds 10 plus floor(draw * 9), even on a stock of 1000.
TEST_F(ItemsTest, PilesAddTheirAmountsWithoutACap) {
    const PileCase cases[] = {
        {"cross pile", 50, 2, 190, 108, &game::inventory.crosses, 5, 9, 10, &game::crossPile.bonus},
        {"cross pile on a big stock", 50, 2, 190, 108, &game::inventory.crosses, 1000, 9, 10,
         &game::crossPile.bonus},
        {"SP pile", 50, 37, 182, 112, &game::inventory.spCharges, 0, 5, 6, &game::spPile.bonus},
        {"beast pile", 50, 49, 182, 112, &game::inventory.beastCharges, 2, 0, 4, nullptr},
        {"beast pile on a stock below 0", 50, 49, 182, 112, &game::inventory.beastCharges, -3, 0, 4,
         nullptr},
    };
    for (const auto& c : cases) {
        // Each pile is tried from three generator states, so the expected bonus differs between
        // runs.
        for (std::uint32_t state : {0u, 5000000u, 16777215u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", generator at " << state);
            SetUp();
            put_in_room(c.room_x, c.room_y);
            put_hero(c.hero_x, c.hero_y);
            *c.stock = game::num(c.start);
            double bonus = 0;
            // One draw is made here to learn the bonus and the state after it, then the state is
            // restored, so house_items makes the very same draw.
            platform::set_random_state(state);
            if (c.roll_of) bonus = std::floor(double(platform::random_number()) * c.roll_of);
            const std::uint32_t after = platform::random_state();
            platform::set_random_state(state);

            game::house_items();
            EXPECT_EQ(*c.stock, game::num(c.start + c.fixed_gain + bonus));
            if (c.bonus) {
                EXPECT_EQ(*c.bonus, game::num(bonus));
            }
            // A pile that rolls must advance the generator by exactly one draw; the beast pile
            // must leave it untouched.
            EXPECT_EQ(platform::random_state(), c.roll_of ? after : state) << "one draw or none";
            // Taking a pile plays no sound file.
            EXPECT_TRUE(backend.files_played().empty());
        }
    }
}

struct HeartCase {
    double health;
    double after;
    bool taken;
};

// A heart adds 150 health and is taken only when the full 150 fits under 300; at 151 health the
// hero is still filled to 300, but the heart stays.
TEST_F(ItemsTest, BigHeartsFillUpToThreeHundredAndStayWhenTheyCannotGiveAll) {
    const HeartCase cases[] = {
        {0, 150, true},    {1, 151, true},    {149, 299, true},  {150, 300, true},
        {151, 300, false}, {299, 300, false}, {300, 300, false},
    };
    for (int k = 1; k <= 2; ++k) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "big heart " << k << " at health " << c.health);
            SetUp();
            // Heart 1 is in room (25, 25) and heart 2 in room (75, 25); (149, 115) is inside the
            // box of each.
            put_in_room(k == 1 ? 25 : 75, 25);
            put_hero(149, 115);
            game::hero.health = game::num(c.health);
            game::house_items();
            EXPECT_EQ(game::hero.health, c.after);
            EXPECT_EQ(game::bigHeart[k].here, c.taken ? 0 : 1);
            // 3 - k picks the other heart, which must stay untouched.
            EXPECT_EQ(game::bigHeart[3 - k].here, 1);
            // Only a taken heart plays heart.ogg.
            EXPECT_EQ(backend.files_played(),
                      c.taken ? std::vector<std::string>{"heart.ogg"} : std::vector<std::string>{});
        }
    }
}

// Touching the boomerang sets hasBoomerang and clears its here flag in the same call.
TEST_F(ItemsTest, BoomerangIsOwnedOnceTaken) {
    put_in_room(98, 25);
    put_hero(152, 112);
    game::house_items();
    EXPECT_EQ(game::inventory.hasBoomerang, 1);
    EXPECT_EQ(game::boomerangItem.here, 0);
    // Drawn in the frame it is taken, gone from the next.
    EXPECT_EQ(platform::pixel(150, 110), 0);
    testing_support::paint_screen(blank);
    game::house_items();
    EXPECT_EQ(platform::pixel(150, 110), blank);
}

// Stars 1, 3, 5 and 6 share room (30, 30), but 5 is already taken, so one touch takes three stars
// in slot order, raising the count from 2 to 5 with one sound each.
TEST_F(ItemsTest, OneTouchTakesEveryStarOfTheRoomInSlotOrder) {
    for (int k : {1, 3, 5, 6}) game::star[k] = {1, 30, 30};
    game::star[5].here = 0;  // found on an earlier visit
    game::inventory.stars = 2;
    put_in_room(30, 30);
    put_hero(150, 110);
    EXPECT_EQ(game::house_items(), Flow::next);
    EXPECT_EQ(game::inventory.stars, 5);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(game::star[k].here, (k == 1 || k == 3 || k == 5 || k == 6) ? 0 : 1) << k;
    EXPECT_EQ(backend.files_played(),
              (std::vector<std::string>{"star.ogg", "star.ogg", "star.ogg"}));
}

// From 6 stars, star 2 makes 7 and star 4 makes 8, which returns Flow::win at once: star 4 keeps
// its here flag and star 7 is never reached, so two sounds play.
TEST_F(ItemsTest, EighthStarWinsAtOnceAndLeavesTheRestUnlooked) {
    for (int k : {2, 4, 7}) game::star[k] = {1, 30, 30};
    game::inventory.stars = 6;
    put_in_room(30, 30);
    put_hero(145, 105);
    EXPECT_EQ(game::house_items(), Flow::win);
    EXPECT_EQ(game::inventory.stars, 8);
    EXPECT_EQ(game::star[2].here, 0);
    EXPECT_EQ(game::star[4].here, 1);  // the winning star stays
    EXPECT_EQ(game::star[7].here, 1);  // not looked at
    EXPECT_EQ(backend.files_played(), (std::vector<std::string>{"star.ogg", "star.ogg"}));
}

struct SharedRoomCase {
    const char* name;
    int room_x, room_y, hero_x, hero_y;
    std::vector<std::string> sounds;
    std::function<bool()> fixed_item_taken;
};

// A star placed in a fixed item's room is taken in the same touch, after that item, so its sound
// comes second; the boomerang plays no sound, and the heart raises health from 100 to 250.
TEST_F(ItemsTest, StarInAFixedHouseRoomComesAfterTheFixedItem) {
    const SharedRoomCase cases[] = {
        {"boomerang room",
         98,
         25,
         152,
         112,
         {"star.ogg"},
         [] { return game::inventory.hasBoomerang == 1; }},
        {"big heart room",
         75,
         25,
         150,
         112,
         {"heart.ogg", "star.ogg"},
         [] { return game::bigHeart[2].here == 0 && game::hero.health == 250; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        game::star[6] = {1, game::num(c.room_x), game::num(c.room_y)};
        put_in_room(c.room_x, c.room_y);
        put_hero(c.hero_x, c.hero_y);
        game::house_items();
        EXPECT_TRUE(c.fixed_item_taken());
        EXPECT_EQ(game::star[6].here, 0);
        EXPECT_EQ(game::inventory.stars, 1);
        EXPECT_EQ(backend.files_played(), c.sounds);
    }
    // Drawn the same way round: the star's ray covers the boomerang's X.
    SetUp();
    game::star[6] = {1, 98, 25};
    put_in_room(98, 25);
    game::house_items();
    EXPECT_EQ(platform::pixel(150, 110), 43);
    EXPECT_EQ(platform::pixel(151, 111), 0);
}

}  // namespace
