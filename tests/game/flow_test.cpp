// The program's flow: title screen, main menu, the first frames, the map
// detour, and the two closing screens.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/case_names.h"

namespace {

using testing_support::GameRun;
using testing_support::push_key;
using testing_support::screen_shows;
using testing_support::text_row;

// clang-format off
const char* const title_rows[] = {
    "Tarrow Moorkeep", "Press any key to start game", "Find the 8 stars to win!",
    "select number",   "1 - New game",                "2 - Load game",
};
// clang-format on

void expect_title_screen() {
    // Each of the first six text rows must hold its title line in order; the streamed row number
    // names the one that differs.
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(text_row(row, 15), title_rows[row - 1]) << row;
    // Every pixel must be black, or white only above y 48 where the six title lines sit, so any
    // leftover colour such as the outdoor green fails.
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x) {
            const int p = platform::pixel(x, y);
            // ASSERT leaves the function at the first wrong pixel instead of reporting every one
            // of the 320 by 200 screen.
            ASSERT_TRUE(p == 0 || (p == 15 && y < 48)) << "(" << x << ", " << y << ") is " << p;
        }
}

// The hero facing up on the outdoor green, from (x - 1, y - 2).
const std::vector<std::string> hero_up = {"........", "........", "..7777..",
                                          ".766777.", ".666677.", ".66667..",
                                          "..66....", "........", "........"};
// Read like hero_up from (x - 1, y - 2): for the hero at (103, 100) the picture starts at (102,
// 98).
const std::vector<std::string> hero_right = {"........", "........", "..77....",
                                             ".7667...", ".6666...", ".6666...",
                                             "..66....", "........", "........"};

// No state of its own: every case starts from SectionTest's setup.
class TitleScreen : public testing_support::SectionTest {};

TEST_F(TitleScreen, SixLinesFullScreenAndTheTwoSounds) {
    game::title_screen();
    expect_title_screen();
    // Once the six lines are written, the cursor rests at the start of the line below them.
    EXPECT_EQ(platform::text_row(), 7);
    EXPECT_EQ(platform::text_column(), 1);
    // The title screen asks for full screen exactly once.
    EXPECT_EQ(backend.full_screen_requests, 1);

    // Only open events are kept, in order, so the expected list checks both which files are opened
    // and that fuse comes before house.
    std::vector<std::string> opened;
    for (const auto& e : backend.sounds)
        if (e.kind == platform::SoundEvent::open) opened.push_back(e.file);
    EXPECT_EQ(opened, (std::vector<std::string>{"fuse.ogg", "house.ogg"}));
    // Both handles must be set and told apart, since later sections play them by handle.
    EXPECT_NE(game::sounds.fuse, 0);
    EXPECT_NE(game::sounds.house, 0);
    EXPECT_NE(game::sounds.fuse, game::sounds.house);
}

// With no sounds to be had, both handles stay 0 while the screen is drawn as usual.
TEST_F(TitleScreen, SoundsThatCannotBeHadLeaveHandlesZero) {
    backend.sounds_available = false;
    game::title_screen();
    EXPECT_EQ(game::sounds.fuse, 0);
    EXPECT_EQ(game::sounds.house, 0);
    expect_title_screen();
}

struct MenuCase {
    const char* name;
    std::vector<std::string> keys;
    bool new_game;
    // For "Two" the menu acts on "2" and the "1" after it stays queued, so left is 1.
    int left;  // keys still waiting afterwards
};
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MainMenu : public testing_support::SectionTest,
                 public ::testing::WithParamInterface<MenuCase> {};

// main_menu returns true for a new game and false for a load, and leaves the title screen as it
// was.
TEST_P(MainMenu, OnlyOneAndTwoAct) {
    game::title_screen();
    for (const auto& k : GetParam().keys) push_key(k);
    EXPECT_EQ(game::main_menu(), GetParam().new_game);
    EXPECT_EQ(platform::key_ring().size(), GetParam().left);
    expect_title_screen();
}

// The two-character strings are built with an explicit length because a literal with an embedded
// NUL would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenu,
    ::testing::Values(
        MenuCase{"One", {"1"}, true, 0}, MenuCase{"Two", {"2", "1"}, false, 1},
        MenuCase{
            "OthersDropped", {"3", "A", "\r", std::string("\0H", 2), " ", "n", "1", "2"}, true, 1},
        MenuCase{"OthersDroppedBeforeTwo", {"0", "!", std::string("\0P", 2), "2"}, false, 0}),
    testing_support::NameFrom(&MenuCase::name));

// ---- Whole program ------------------------------------------------------------

TEST(GameFlow, MenuKeysDroppedThenOneStartsANewGame) {
    // keys[0] feeds the menu, which drops "3", "A", Enter and the two-character key before acting
    // on "1".
    GameRun run;
    run.keys[0] = {"3", "A", "\r", std::string("\0H", 2), "1"};
    bool saw_first = false, saw_second = false;
    // The callback runs once per frame with its number, so checks can look at the state between
    // frames.
    run.on_frame = [&](int frame) {
        if (frame == 1) {
            saw_first = true;
            // The title screen is presented once more; the menu took every key.
            expect_title_screen();
            EXPECT_EQ(platform::key_ring().size(), 0);
            // A new game starts in room (50, 25) with the hero at (100, 100), facing 2, on
            // background 2, with no bombs or crosses.
            EXPECT_EQ(game::room.x, 50);
            EXPECT_EQ(game::room.y, 25);
            EXPECT_EQ(game::hero.x, 100);
            EXPECT_EQ(game::hero.y, 100);
            EXPECT_EQ(game::hero.facing, 2);
            EXPECT_EQ(game::hero.health, 100);
            EXPECT_EQ(game::hero.inside, 0);
            EXPECT_EQ(game::screen.background, 2);
            EXPECT_EQ(game::inventory.bombs, 0);
            EXPECT_EQ(game::inventory.crosses, 0);
            // All eight stars are present and placed in rooms with coordinates of at least 1.
            for (int k = 1; k <= 8; ++k) {
                EXPECT_EQ(game::star[k].here, 1);
                EXPECT_GE(game::star[k].roomX, 1);
                EXPECT_GE(game::star[k].roomY, 1);
            }
        }
        if (frame == 2) {
            saw_second = true;
            // The game's first picture: status display and hero on green.
            EXPECT_EQ(text_row(1, 15), "health: ( 100 / 300)|bombs: ( 0 / 60)");
            EXPECT_EQ(text_row(2, 15), "STARS: 0");
            // The hero at (100, 100) is drawn from (99, 98), one left and two up.
            EXPECT_TRUE(screen_shows(99, 98, hero_up, 2));
        }
    };
    // stop_at ends the run after frame 2, so the program itself never ends it.
    run.stop_at = 2;
    run.run();
    EXPECT_TRUE(saw_first);
    EXPECT_TRUE(saw_second);
    EXPECT_FALSE(run.ended_by_program);
}

TEST(GameFlow, ThreeWaitingMovesAreAllMadeInOneFrame) {
    GameRun run;
    run.keys[0] = {"1"};
    run.keys[1] = {"d", "d", "d"};
    run.on_frame = [&](int frame) {
        if (frame == 2) {
            // Three queued "d" keys each move the hero 1 right within frame 2: 100 + 3 = 103.
            EXPECT_EQ(game::hero.x, 103);
            EXPECT_EQ(game::hero.facing, 4);
            // The poll count is back to 0 once every waiting key has been handled.
            EXPECT_EQ(game::input.pollCount, 0);
            EXPECT_TRUE(screen_shows(99, 98, hero_up, 2));  // drawn before the moves
        }
        if (frame == 3) {
            EXPECT_TRUE(screen_shows(102, 98, hero_right, 2));
        }
    };
    run.stop_at = 3;
    run.run();
    EXPECT_EQ(run.frames, 3);
}

TEST(GameFlow, MapKeyKeepsThePollCountForTheNextFrame) {
    GameRun run;
    run.keys[0] = {"1"};
    // Three polls, then the map; Enter leaves the map screen.
    run.keys[2] = {"A", "A", "A", "f", "\r"};
    run.on_frame = [&](int frame) {
        if (frame == 3) {
            // Three polls of "A", then "f" opens the map screen, which Enter closes; the count of
            // 3 survives into frame 3.
            EXPECT_EQ(game::input.pollCount, 3);
            // The first row is not the status line, so the map is still what the frame shows.
            EXPECT_NE(text_row(1, 15), "health: ( 100 / 300)|bombs: ( 0 / 60)");  // the map
            EXPECT_EQ(platform::key_ring().size(), 0);
        }
        if (frame == 4) {
            // The next frame starts counting polls from 0 again.
            EXPECT_EQ(game::input.pollCount, 0);
            EXPECT_EQ(text_row(1, 15), "health: ( 100 / 300)|bombs: ( 0 / 60)");
        }
    };
    run.stop_at = 4;
    run.run();
    EXPECT_EQ(run.frames, 4);
}

TEST(GameFlow, AnEnemysLastTouchEndsOnTheDeathScreen) {
    GameRun run;
    run.keys[0] = {"1"};
    run.on_frame = [&](int frame) {
        if (frame != 2) return;
        game::hero.health = 5;
        // Clearing the slot first leaves every other field at its default before the touch is set
        // up.
        game::enemy[1] = {};
        game::enemy[1].alive = 1;
        game::enemy[1].active = 1;
        game::enemy[1].x = game::hero.x;
        game::enemy[1].y = game::hero.y;
        // Damage 12 against health 5 means this one contact ends the game.
        game::enemy[1].damage = 12;
        game::enemy[1].hp = 5;
    };
    // The touch comes before the key loop: these wait for the death screen.
    run.keys[2] = {"o", "k", "\r"};
    run.stop_at = 10;  // a broken ending fails here instead of running on
    run.run();
    // The program ends by itself within frame 2, well before stop_at.
    EXPECT_TRUE(run.ended_by_program);
    EXPECT_EQ(run.frames, 2);
    EXPECT_EQ(text_row(1, 15), "YOU DIED! GAME OVER :(");
    EXPECT_EQ(text_row(2, 15), "? ok");
    // The line "ok" typed on the death screen is kept as the answer and echoed after the "?"
    // prompt.
    EXPECT_EQ(game::input.answer, "ok");
    // The bottom-right corner shows the outdoor green the death screen cleared to.
    EXPECT_EQ(platform::pixel(319, 199), 2);  // cleared to the outdoor green
}

TEST(GameFlow, TheEighthStarEndsOnTheWinScreen) {
    GameRun run;
    run.keys[0] = {"1"};
    run.on_frame = [&](int frame) {
        if (frame != 2) return;
        // In the star house of star 1 with seven stars found, on the star.
        game::hero.inside = 1;
        game::screen.background = 0;
        // Putting the room at star 1's room and the hero at (150, 110) stands him on that star
        // inside its house.
        game::room.x = game::star[1].roomX;
        game::room.y = game::star[1].roomY;
        game::hero.x = 150;
        game::hero.y = 110;
        game::inventory.stars = 7;
    };
    run.keys[2] = {" "};  // taken by the win screen's first pass
    run.stop_at = 10;     // a broken ending fails here instead of running on
    run.run();
    EXPECT_TRUE(run.ended_by_program);
    EXPECT_EQ(run.frames, 3);  // the frame heads of frames 1, 2 and one win pass
    // Picking up the star turns the seven found into eight, which brings up the win screen.
    EXPECT_EQ(game::inventory.stars, 8);
    EXPECT_EQ(text_row(1, 15), "YOU WON GOT ALL 8 STARS CONGRATS!!");
    // Frame 2's head had cleared to the green before the move indoors.
    EXPECT_EQ(platform::pixel(319, 199), 2);
}

// ---- Closing screens ------------------------------------------------------------

struct DeathCase {
    const char* name;
    float background;
    std::vector<std::string> typed;
    const char* row2;
    const char* answer;
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class DeathScreen : public testing_support::SectionTest,
                    public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathScreen, TextOnTheLastBackgroundThenAnyLineEnds) {
    const DeathCase& c = GetParam();
    game::screen.background = c.background;
    game::hero.x = 100;
    game::hero.y = 100;
    game::hero.facing = 2;
    // A normal frame is drawn first so the check below shows that the death screen covers the hero
    // drawn at (100, 100).
    game::frame_head();
    game::hud_draw();
    game::hero_draw();
    for (const auto& k : c.typed) push_key(k);

    // run_program gives 0 when death_screen ends the program; keys typed after Enter are not part
    // of the answer.
    EXPECT_EQ(platform::run_program([] { game::death_screen(); }), 0);
    EXPECT_EQ(text_row(1, 15), "YOU DIED! GAME OVER :(");
    EXPECT_EQ(text_row(2, 15), c.row2);
    EXPECT_EQ(game::input.answer, c.answer);
    // The background is a float, so it is cast for comparison with integer pixel colours.
    const int bg = static_cast<int>(c.background);
    // Below y 16, under the two text lines, every pixel must be the last background.
    for (int y = 16; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x)
            ASSERT_EQ(platform::pixel(x, y), bg) << "(" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DeathScreen,
    ::testing::Values(DeathCase{"OutdoorsEmptyLine", 2, {"\r"}, "?", ""},
                      DeathCase{"HouseTypedLine", 0, {"b", "y", "e", "\r", "x"}, "? bye", "bye"},
                      DeathCase{"GreyHouse", 14, {"Q", "\r"}, "? Q", "Q"}),
    testing_support::NameFrom(&DeathCase::name));

struct WinCase {
    const char* name;
    float background;
    std::vector<std::string> keys;
    int passes;
};
void PrintTo(const WinCase& c, std::ostream* os) { *os << c.name; }

class WinScreen : public testing_support::SectionTest,
                  public ::testing::WithParamInterface<WinCase> {};

// The win screen redraws the smiley once per pass in a random colour and reads one key per pass,
// ending on space and dropping the others.
TEST_P(WinScreen, SmileyInANewColourEachPassUntilSpace) {
    const WinCase& c = GetParam();
    game::screen.background = c.background;
    game::frame_head();

    // The colours the passes will draw, from a fixed generator state.
    platform::set_random_state(4242);
    std::vector<int> colours;
    for (int i = 0; i < c.passes; ++i)
        colours.push_back(
            static_cast<int>(std::floor(static_cast<double>(platform::random_number()) * 104)));
    platform::set_random_state(4242);

    // Each display shows the pass before it.
    std::vector<int> shown;
    // (92, 60) lies on the smiley's outline, so each display records the colour just drawn there.
    backend.on_display = [&](int) { shown.push_back(platform::pixel(92, 60)); };
    for (const auto& k : c.keys) push_key(k);

    EXPECT_EQ(platform::run_program([] { game::win_screen(); }), 0);
    // One display per pass: "OtherKeysAreDropped" takes four keys before its space, so it has four
    // passes.
    ASSERT_EQ(static_cast<int>(shown.size()), c.passes);
    // Display i shows pass i - 1's colour, so display 0 is not checked.
    for (int i = 1; i < c.passes; ++i) EXPECT_EQ(shown[i], colours[i - 1]) << "pass " << i;

    // The smiley keeps the colour of the last pass.
    const int last = colours.back();
    EXPECT_EQ(game::smiley.colour, last);
    EXPECT_EQ(text_row(1, 15), "YOU WON GOT ALL 8 STARS CONGRATS!!");
    EXPECT_EQ(text_row(2, 15), "THE END! :) Created by:");
    EXPECT_EQ(text_row(3, 15), "The Tarrow Moorkeep developers");
    EXPECT_EQ(text_row(4, 15), "press space to end game");
    // Seven points of the smiley's outline must all be in the final colour.
    for (auto [x, y] :
         {std::pair{68, 70}, {132, 70}, {92, 60}, {108, 60}, {95, 65}, {100, 65}, {106, 65}})
        EXPECT_EQ(platform::pixel(x, y), last) << "(" << x << ", " << y << ")";
    // The middle of the smiley and a far corner stay the background colour.
    EXPECT_EQ(platform::pixel(100, 70), c.background);  // the smiley's middle
    EXPECT_EQ(platform::pixel(300, 190), c.background);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WinScreen,
    ::testing::Values(WinCase{"WaitingSpaceEndsAfterOnePass", 0, {" "}, 1},
                      WinCase{
                          "OtherKeysAreDropped", 14, {"a", "\r", std::string("\0H", 2), " "}, 4},
                      WinCase{"OnOutdoorGreen", 2, {"x", " ", "y"}, 2}),
    testing_support::NameFrom(&WinCase::name));

}  // namespace
