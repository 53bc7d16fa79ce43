// The program from its first step to its two ends: title screen, main menu,
// the ways into a game, the frame loop and the closing screens.
#include <string_view>

#include "codes.h"
#include "platform.h"
#include "roll.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

// One text line: the fit check, the text, then the line end.
void print_line(std::string_view text) {
    platform::print_wrap_check(text);
    platform::print_string(text, 0);
    platform::print_string("", 1);
}

constexpr std::string_view title_lines[] = {
    "Tarrow Moorkeep",
    "Press any key to start game",
    "Find the 8 stars to win!",
    "select number",
    "1 - New game",
    "2 - Load game",
};

constexpr std::string_view win_lines[] = {
    "YOU WON GOT ALL 8 STARS CONGRATS!!",
    "THE END! :) Created by:",
    "The Tarrow Moorkeep developers",
    "press space to end game",
};

}  // namespace

void run_game() {
    title_screen();
    if (main_menu() || !load_game()) {
        new_game();
        star_placement();
        new_game_start();
    }
    game_entry();
}

void title_screen() {
    platform::set_screen_mode();
    platform::set_full_screen();
    for (std::string_view line : title_lines) print_line(line);
    sounds.fuse = platform::open_sound("fuse.ogg");
    sounds.house = platform::open_sound("house.ogg");
}

bool main_menu() {
    for (;;) {
        input.key = platform::read_key();
        if (platform::strings_equal(input.key, "1")) return true;
        if (platform::strings_equal(input.key, "2")) return false;
    }
}

// Where the new game and the loaded game meet: the frame loop.
void game_entry() {
    for (;;) {
        switch (run_frame()) {
            case Flow::death: death_screen();
            case Flow::win: win_screen();
            case Flow::map: map_screen(); break;
            case Flow::next:
            case Flow::end_frame: break;
        }
    }
}

void frame_head() {
    platform::set_colour(colour::white, screen.background);
    platform::display_frame();
    platform::clear_screen();
}

bool outdoor_frame() { return hero.inside != 1; }

[[noreturn]] void death_screen() {
    platform::clear_screen();
    print_line("YOU DIED! GAME OVER :(");
    platform::print_string("? ", 0);
    platform::read_text_line(input.answer);
    platform::end_program();
}

[[noreturn]] void win_screen() {
    for (;;) {
        platform::display_frame();
        platform::clear_screen();
        for (std::string_view line : win_lines) print_line(line);
        smiley.colour = roll(104);
        const double c = smiley.colour;
        platform::draw_circle(100, 70, 32, c);
        platform::plot_point(92, 60, c);
        platform::plot_point(108, 60, c);
        platform::draw_line(95, 65, 106, 65, c);
        input.key = platform::read_key();
        if (platform::strings_equal(input.key, " ")) platform::end_program();
    }
}

}  // namespace game
