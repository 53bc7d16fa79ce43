// The world map: one pixel per room, until the player ends a typed line.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"
#include "watch.h"
#include "world.h"

namespace game {

void map_screen() {
    watch::run(watch::on_map_screen);
    platform::clear_screen();
    for (int k = 1; k <= 8; ++k) platform::plot_point(star[k].roomX, star[k].roomY, colour::brown);
    // The fixed houses, drawn over the star rooms.
    for (const auto& h : world::fixed_houses)
        platform::plot_point(h.room.x, h.room.y, h.map_colour);
    platform::plot_point(room.x, room.y, colour::white);
    platform::draw_line(1, 51, 101, 51, colour::light_grey);
    platform::draw_line(101, 51, 101, 1, colour::light_grey);
    platform::set_text_cursor(12, 1);
    platform::print_string("? ", 0);
    platform::read_text_line(input.answer);
}

}  // namespace game
