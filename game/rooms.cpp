// Leaving a room past an edge enters the neighbour at the opposite edge;
// the world grid folds back on itself, not quite symmetrically.
#include "sections.h"
#include "state.h"
#include "watch.h"
#include "world.h"

namespace game {

Flow room_change() {
    if (hero.x < world::room_left) {
        hero.x = 350;
        room.x = sum(room.x, -1);
    } else if (hero.x > world::room_right) {
        hero.x = -12;
        room.x = sum(room.x, 1);
    } else if (hero.y < world::room_top) {
        hero.y = 200;
        room.y = sum(room.y, -1);
    } else if (hero.y > world::room_bottom) {
        hero.y = -12;
        room.y = sum(room.y, 1);
    } else {
        return Flow::next;
    }
    for (int k = 1; k <= enemy.size; ++k) enemy[k].alive = 0;
    for (int k = 1; k <= bombPickup.size; ++k) {
        bombPickup[k].roll = 1;
        bombPickup[k].shown = 0;
    }
    spMode.on = 0;
    room.justEntered = 1;
    return Flow::end_frame;
}

// Column 0 and row 0 are reached only by walking left or up into them.
void world_wrap() {
    if (room.x == 101) room.x = 1;
    if (room.x == -1) room.x = 100;
    if (room.y == 51) room.y = 1;
    if (room.y == -1) room.y = 50;
    watch::run(watch::after_world_wrap);
}

}  // namespace game
