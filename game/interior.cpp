// Inside a house: the walls, and the way out across any of the bounds.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"
#include "world.h"

namespace game {
namespace {

constexpr double wall_colour = colour::dark_brown;

void draw_walls() {
    platform::plot_point(100, 100, wall_colour);
    platform::draw_pen_path("R10D50L10U50R10D10R100U10L100R100D50R10U50L10");
    platform::plot_point(100, 150, wall_colour);
    platform::draw_pen_path("R25");
    platform::plot_point(210, 150, wall_colour);
    platform::draw_pen_path("L25");
}

}  // namespace

void house_interior() {
    // Random bombs never lie inside: both go back to waiting.
    for (int k = 1; k <= 2; ++k) {
        bombPickup[k].roll = 1;
        bombPickup[k].shown = 0;
    }
    draw_walls();
    if (!world::outside_house_bounds(hero.x, hero.y)) return;
    hero.inside = 0;
    screen.background = background::outdoors;
    hero.x = 200;  // just below the door box
    hero.y = 65;
    platform::stop_sound(sounds.house);
    save.savedThisVisit = 0;
    save.failedThisVisit = 0;
}

}  // namespace game
