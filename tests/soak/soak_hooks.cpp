// Checks inside the frame. The soak binary is linked with --wrap for
// game::enemy_spawn, game::world_wrap and game::map_screen, so the frame's
// calls to them come here first; each runs the real section, then checks.
#include "soak.h"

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

}  // namespace soak

// The linker's names for the sections (game::enemy_spawn() and so on).
extern "C" {
void __real__ZN4game11enemy_spawnEv();
void __real__ZN4game10world_wrapEv();
void __real__ZN4game10map_screenEv();

void __wrap__ZN4game11enemy_spawnEv() {
    __real__ZN4game11enemy_spawnEv();
    soak::after_spawn();
}

void __wrap__ZN4game10world_wrapEv() {
    __real__ZN4game10world_wrapEv();
    soak::after_world_wrap();
}

void __wrap__ZN4game10map_screenEv() {
    ++soak::map_screens;
    __real__ZN4game10map_screenEv();
}
}
