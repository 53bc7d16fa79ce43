// The status display: its three lines, their colours and the wrap of the
// last stock text.
#include <ostream>
#include <string>

#include "harness.h"
#include "support/case_names.h"

namespace {

using testing_support::text_row;

// One case of the table: the values put into the game before the draw, the colour row 1 must be
// read in, and the four rows of text expected back.
struct HudCase {
    const char* name;
    // Copied in the test into hero.health, the inventory and save.savedThisVisit; the table also
    // tries stocks beyond the display's range, such as 61 and -3 bombs.
    float health, bombs, stars, crosses, sp, beast, saved;
    // The table gives 4 for health 35, 20 and 0, and 15 for 36 and above, so 35 is the last red
    // value.
    int line1_colour;
    // An empty string expects the row to read back with no text.
    const char* rows[4];  // rows 1 to 4 as read back
};
// GoogleTest uses this overload when it prints a parameter in a failure message, so the case shows
// by its name and not as raw bytes.
void PrintTo(const HudCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const HudCase hud_cases[] = {
    {"NewGame", 100, 0, 0, 0, 0, 0, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"OneBombShowsNone", 100, 1, 0, 0, 0, 0, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"TwoBombsShowOne", 100, 2, 0, 0, 0, 0, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 1 / 60)", "STARS: 0", "", ""}},
    {"FullBombStock", 300, 61, 8, 0, 0, 0, 0, 15,
     {"health: ( 300 / 300)|bombs: ( 60 / 60)", "STARS: 8", "", ""}},
    {"BombStockBelowZero", 100, -3, 0, 0, 0, 0, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"Health35IsRed", 35, 0, 0, 0, 0, 0, 0, 4,
     {"health: ( 35 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"Health36IsWhite", 36, 0, 0, 0, 0, 0, 0, 15,
     {"health: ( 36 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"HealthZeroIsRed", 0, 0, 0, 0, 0, 0, 0, 4,
     {"health: ( 0 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"LastUnitsShowNoText", 100, 0, 0, 1, 1, 1, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 0", "", ""}},
    {"Crosses", 100, 0, 2, 2, 0, 0, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 2 (Got crosses)", "", ""}},
    {"SpAndBeastFit", 100, 0, 0, 0, 6, 4, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 0 (Got SP)(Got BEAST)", "", ""}},
    {"Saved", 100, 0, 0, 0, 0, 0, 1, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 0", "Game saved", ""}},
    {"AllThreeWrapBeast", 100, 0, 3, 10, 6, 4, 0, 15,
     {"health: ( 100 / 300)|bombs: ( 0 / 60)", "STARS: 3 (Got crosses)(Got SP)", "(Got BEAST)",
      ""}},
    {"AllThreeAndSaved", 20, 5, 7, 10, 6, 4, 1, 4,
     {"health: ( 20 / 300)|bombs: ( 4 / 60)", "STARS: 7 (Got crosses)(Got SP)", "(Got BEAST)",
      "Game saved"}},
};
// clang-format on

class StatusDisplay : public testing_support::SectionTest,
                      public ::testing::WithParamInterface<HudCase> {};

// Sets the stocks, then draws the display once over a screen cleared to background 2 with
// foreground 15, so the pixel check below can tell any drawn pixel from the background.
TEST_P(StatusDisplay, Lines) {
    const HudCase& c = GetParam();
    game::hero.health = c.health;
    // The braces fill the inventory's members in declaration order, so this list must follow that
    // order; the fourth member is held at 0.
    game::inventory = {c.crosses, c.sp, c.beast, 0, c.bombs, c.stars};
    game::save.savedThisVisit = c.saved;
    // As the frame head leaves the screen outdoors.
    platform::set_colour(15, 2);
    platform::clear_screen();
    game::hud_draw();

    // Only row 1 changes colour; rows 2 to 4 are always read in 15, and the streamed row number
    // tells which row failed.
    EXPECT_EQ(text_row(1, c.line1_colour), c.rows[0]);
    // Rows are counted from 1 on screen and from 0 in rows[], so row 2 compares with rows[1].
    for (int row = 2; row <= 4; ++row) EXPECT_EQ(text_row(row, 15), c.rows[row - 1]) << row;

    // Opaque text on the cleared background, and nothing below row 4.
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x) {
            const int p = platform::pixel(x, y);
            // Text rows are 8 pixels high, so y 0 to 7 is row 1 in its case colour, y 8 to 31 is
            // rows 2 to 4 in white, and from y 32 down only the background may show; y 20, for
            // example, lies in row 3.
            const int ink = y < 8 ? c.line1_colour : y < 32 ? 15 : 2;
            // ASSERT stops at the first stray pixel, so one bad draw gives one message instead of
            // thousands.
            ASSERT_TRUE(p == 2 || p == ink) << "(" << x << ", " << y << ") is " << p;
        }
}

// Each instance is named by its case's name field, so a failure reads with the case name, such as
// Health35IsRed.
INSTANTIATE_TEST_SUITE_P(Stocks, StatusDisplay, ::testing::ValuesIn(hud_cases),
                         testing_support::NameFrom(&HudCase::name));

// The status display as the player sees it, pixel for pixel: "100 / 300)|"
// of a new game's first line, in the IBM shapes (the diagonal zero, the
// slash, the broken bar), white on the outdoor green.
using StatusDisplayPixels = testing_support::SectionTest;

// The 88 by 8 block starts at x 80 on row 1: 80 / 8 = 10 cells, the width of "health: ( ", so it
// begins at the '1' and covers the 11 characters of "100 / 300)|".
TEST_F(StatusDisplayPixels, NewGameHealthInTheIbmShapes) {
    game::hero.health = 100;
    platform::set_colour(15, 2);
    platform::clear_screen();
    game::hud_draw();
    // clang-format off
    EXPECT_TRUE(testing_support::screen_shows(80, 0, {
        "..FF.....FFFFF...FFFFF...............FF..........FFFF....FFFFF...FFFFF...FF........FF...",
        ".FFF....FF...FF.FF...FF.............FF..........FF..FF..FF...FF.FF...FF...FF.......FF...",
        "..FF....FF..FFF.FF..FFF............FF...............FF..FF..FFF.FF..FFF....FF......FF...",
        "..FF....FF.FFFF.FF.FFFF...........FF..............FFF...FF.FFFF.FF.FFFF....FF...........",
        "..FF....FFFF.FF.FFFF.FF..........FF.................FF..FFFF.FF.FFFF.FF....FF......FF...",
        "..FF....FFF..FF.FFF..FF.........FF..............FF..FF..FFF..FF.FFF..FF...FF.......FF...",
        "FFFFFF...FFFFF...FFFFF..........F................FFFF....FFFFF...FFFFF...FF........FF...",
        "........................................................................................",
    }, 2));
    // clang-format on
}

}  // namespace
