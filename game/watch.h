// Watch points: checks that a test hangs into the running game, called
// right after enemy_spawn and world_wrap and on entering map_screen. The
// game itself sets none of them; tests/soak/soak_hooks.cpp sets all three.
#pragma once

namespace game::watch {

using Check = void (*)();

inline Check after_enemy_spawn = nullptr;
inline Check after_world_wrap = nullptr;
inline Check on_map_screen = nullptr;

inline void run(Check check) {
    if (check != nullptr) check();
}

}  // namespace game::watch
