// Checks inside the frame: the game's watch points (game/watch.h) call
// these right after enemy_spawn and world_wrap and on entering map_screen.
// They are hung in before any test runs and stay for the whole program.
#include "soak.h"
#include "watch.h"

namespace soak {

Session* active = nullptr;
int spawn_checks = 0;
int wrap_checks = 0;
int map_screens = 0;

void after_spawn() {
    ++spawn_checks;
    if (!active) return;
    for (int k = 1; k <= 8; ++k)
        if (game::enemy[k].alive != 1)
            return active->fail("slot " + std::to_string(k) + " not alive after the spawn step");
}

void after_world_wrap() {
    ++wrap_checks;
    if (!active) return;
    const double x = game::room.x, y = game::room.y;
    if (!(x >= 0 && x <= 100 && y >= 0 && y <= 50 && whole(x) && whole(y)))
        active->fail("room (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") outside the grid after the wrap");
}

namespace {

[[maybe_unused]] const bool hooked = [] {
    game::watch::after_enemy_spawn = after_spawn;
    game::watch::after_world_wrap = after_world_wrap;
    game::watch::on_map_screen = [] { ++map_screens; };
    return true;
}();

}  // namespace

}  // namespace soak
