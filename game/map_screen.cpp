// The world map: one pixel per room, until the player ends a typed line.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

struct Dot {
    int x, y, colour;
};

// The fixed house rooms, drawn over the star rooms.
constexpr Dot fixed_house_dots[] = {
    {25, 25, 12}, {75, 25, 12}, {50, 2, 7}, {50, 37, 0},
    {50, 49, 0},  {98, 25, 8},  {50, 25, 8}, {2, 25, 8},
};

}  // namespace

void map_screen() {
    platform::clear_screen();
    for (int k = 1; k <= 8; ++k) platform::plot_point(star[k].roomX, star[k].roomY, 6);
    for (const auto& d : fixed_house_dots) platform::plot_point(d.x, d.y, d.colour);
    platform::plot_point(room.x, room.y, 15);
    platform::draw_line(1, 51, 101, 51, 7);
    platform::draw_line(101, 51, 101, 1, 7);
    platform::set_text_cursor(12, 1);
    platform::print_string("? ", 0);
    platform::read_text_line(input.answer);
}

}  // namespace game
