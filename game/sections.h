// The sections of the program, in the order in which they stand.
// Each acts on the records of state.h; a section that can end the frame
// early or leave it says so with its Flow.
#pragma once

namespace game {

enum class Flow {
    next,       // go on with the next step of the frame
    flee,       // enemy_chase: SP mode is on, sp_flee takes the frame
    end_frame,  // room change: the next frame begins at frame_head
    death,      // to death_screen
    win,        // to win_screen
    map,        // key_loop read "f": to map_screen
};

enum class HouseKind { none, star, big_heart, church, dark, grey };

// ---- Program flow (flow.cpp) -----------------------------------------------
void run_game();  // the program, from title_screen to an end screen
void title_screen();
bool main_menu();  // true: "1" (new game), false: "2" (load game)
void frame_loop();  // game_entry: runs frames until an end screen
Flow run_frame();   // one frame, steps 1 to 27 (frame.cpp)
void frame_head();
bool indoor_skip();  // true: inside a house, go on at bomb_update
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
Flow enemy_chase();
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
