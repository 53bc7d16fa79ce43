// Health drops: the small light-magenta cross a fallen enemy leaves; it
// heals 1 to 12, never past 300.
#include "codes.h"
#include "platform.h"
#include "roll.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

constexpr double health_cap = 300;

}  // namespace

void health_drops() {
    for (int k = 1; k <= 8; ++k) {
        Drop& d = drop[k];
        const double x = d.x, y = d.y;
        if (!(x != 0 && y != 0)) continue;

        platform::plot_point(x, y, colour::light_magenta);
        platform::draw_pen_path("d5u3l2r5");

        const double hx = hero.x, hy = hero.y;
        if (!(x <= hx && hx <= x + 3 && y <= hy && hy <= y + 5)) continue;
        d.bonus = roll(12);
        const double health = double(hero.health) + double(d.bonus) + 1;
        if (health > health_cap) {
            hero.health = static_cast<num>(health_cap);  // healed to full; it stays
        } else {
            hero.health = static_cast<num>(health);
            d.x = 0;
            d.y = 0;
        }
    }
}

}  // namespace game
