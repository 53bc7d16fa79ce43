// A new game: the items and stars put back, the random numbers seeded, the
// stars hidden in random rooms, the hero in the start room.
#include "codes.h"
#include "platform.h"
#include "roll.h"
#include "sections.h"
#include "state.h"
#include "world.h"

namespace game {

void new_game() {
    bombPickup[1].roll = 1;
    bombPickup[2].roll = 1;
    spPile.here = 1;
    beastPile.here = 1;
    boomerangItem.here = 1;
    crossPile.here = 1;
    bigHeart[1].here = 1;
    bigHeart[2].here = 1;
    for (int k = 1; k <= 8; ++k) star[k].here = 1;
    hero.inside = 0;
    hero.health = 100;
    platform::seed_random(platform::timer_seconds());
}

// All 16 coordinates are drawn again while any of them is 0, so no star
// lies on the world's outer rows or columns.
void star_placement() {
    for (;;) {
        for (int k = 1; k <= 8; ++k) {
            star[k].roomX = roll(100);
            star[k].roomY = roll(50);
        }
        bool any_zero = false;
        for (int k = 1; k <= 8 && !any_zero; ++k)
            any_zero = star[k].roomX == 0 || star[k].roomY == 0;
        if (!any_zero) return;
    }
}

void new_game_start() {
    room.x = world::start_room.x;
    room.y = world::start_room.y;
    hero.facing = hero_facing::up;
    screen.background = background::outdoors;
    hero.x = 100;
    hero.y = 100;
}

}  // namespace game
