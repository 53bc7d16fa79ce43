// One frame: the sections in their fixed order, with the frame's early ends.
#include "sections.h"
#include "state.h"

namespace game {

// Steps 1 to 3 always run. Each early return skips every later section, so a death in step 11 or
// 17 leaves the rest undone and game_entry shows death_screen. Otherwise key_loop ends the frame,
// giving next after 8000 polls or map on the f key.
Flow run_frame() {
    // clang-format off
    frame_head();                          // 1
    hud_draw();                            // 2
    hero_draw();                           // 3
    // Outdoors only, and in this order: enemy_reroll clears active on dead slots, which lets
    // death_drops leave their drop. Stats and a spawn side are then set while alive is still 0,
    // before enemy_spawn marks them alive.
    if (outdoor_frame()) {                 // 4
        enemy_reroll();                    // 5
        death_drops();                     // 6
        enemy_stats();                     // 7
        spawn_side_roll();                 // 8
        enemy_spawn();                     // 9
        enemy_draw_loop();                 // 10
    }
    if (bomb_update() == Flow::death) return Flow::death;        // 11
    cross_flash();                                               // 12
    sword_update();                                              // 13
    boomerang_update();                                          // 14
    if (enemy_chase() == ChaseFlow::flee) sp_flee();             // 15, 16
    if (contact_damage() == Flow::death) return Flow::death;     // 17
    bomb_pickups();                                              // 18
    beast_timer();                                               // 19
    if (room_change() == Flow::end_frame) return Flow::end_frame;  // 20
    world_wrap();                                                // 21
    health_drops();                                              // 22
    if (hero.inside == 1) {                                      // 23
        house_interior();
        if (house_items() == Flow::win) return Flow::win;        // 24
    }
    house_exteriors(house_select());                             // 25, 26
    return key_loop();                                           // 27
    // clang-format on
}

}  // namespace game
