// The sections of the program, in the order in which they stand.
// Each acts on the records of state.h; a section that can end the frame
// early or leave it says so with its Flow.
#pragma once

#include "world.h"

namespace game {

enum class Flow {
    next,       // go on with the next step of the frame
    end_frame,  // room change: the next frame begins at frame_head
    death,      // to death_screen
    win,        // to win_screen
    map,        // key_loop read "f": to map_screen
};

// enemy_chase's one way on within the frame.
enum class ChaseFlow {
    next,  // on to contact_damage
    flee,  // SP mode is on: sp_flee takes this frame's step
};

// ---- Program flow (flow.cpp) -----------------------------------------------
void run_game();  // the program, from title_screen to an end screen
void title_screen();
bool main_menu();   // true: "1" (new game), false: "2" (load game)
void game_entry();  // where both ways into a game meet: runs frames until an end screen
Flow run_frame();   // one frame, steps 1 to 27 (frame.cpp)
void frame_head();
// indoor_skip: true in an outdoor frame, where steps 5 to 10 run; inside a
// house the frame goes on at bomb_update.
bool outdoor_frame();
[[noreturn]] void death_screen();
[[noreturn]] void win_screen();

// ---- Status display and hero (hud.cpp, hero.cpp) ----------------------------
void hud_draw();
void hero_draw();

// ---- New game (new_game.cpp) ------------------------------------------------
void new_game();
void star_placement();
void new_game_start();

// ---- Enemies (enemies.cpp, enemy_sprites.cpp, chase.cpp) ------------------
void enemy_reroll();
void death_drops();
void enemy_stats();
void spawn_side_roll();
void enemy_spawn();
void enemy_draw_loop();
ChaseFlow enemy_chase();
void chase_step();
void flight_step();
Flow contact_damage();

// ---- Weapons and powers (bomb.cpp, sword.cpp, boomerang.cpp, powers.cpp) ---
Flow bomb_update();
void draw_bomb_picture(double x, double y);  // the five strokes, no spark
void cross_flash();
void sword_update();  // with sword_hit_handlers
void sword_hit_handlers();
void boomerang_update();
void sp_flee();
void beast_timer();

// ---- Pick-ups (pickups.cpp, drops.cpp) --------------------------------------
void bomb_pickups();
void health_drops();

// ---- Rooms (rooms.cpp) ------------------------------------------------------
Flow room_change();
void world_wrap();

// ---- Houses (houses.cpp, interior.cpp, items.cpp) ---------------------------
void house_interior();
Flow house_items();
HouseKind house_select();
void house_exteriors(HouseKind kind);

// ---- Save file (save_file.cpp) ------------------------------------------------
void save_write();
bool load_game();  // true: started in a save house; false: on into the new game

// ---- Map screen (map_screen.cpp) and key loop (controls.cpp) ----------------
void map_screen();
Flow key_loop();

}  // namespace game
