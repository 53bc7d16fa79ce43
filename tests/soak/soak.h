// The soak: whole games on the headless backend, played by a scripted
// player with a fixed seed: a mix of purposeful walking (to houses, their
// items, the save plants, the stars and across the world's edges) and
// random keys, checked in every frame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"
#include "runtime.h"
#include "sections.h"
#include "state.h"
#include "world.h"

namespace soak {

// The frame loop's own checks, run from inside the frame through the game's
// watch points (soak_hooks.cpp).
void after_spawn();       // all eight slots alive
void after_world_wrap();  // room coordinates inside the grid
extern int spawn_checks;
extern int wrap_checks;
extern int map_screens;

// The headless backend, with a hand on the keyboard whenever the game waits
// (a typed line on the map or the death screen, or the main menu).
class SoakBackend : public platform::HeadlessBackend {
public:
    std::function<void()> on_wait;
    void sleep_ms(int ms) override {
        HeadlessBackend::sleep_ms(ms);
        if (on_wait) on_wait();
    }
};

enum class Style {
    roam,  // visits houses, saves, walks off the world's edges; never dies
    die,   // walks into the enemies with little health
    win,   // walks from star to star; never dies
};

// How a session ended.
struct Outcome {
    int exit_code = -1;
    bool ended_by_program = false;  // end_program, not the frame budget
    bool died = false;              // the death screen was shown
    bool won = false;               // the win screen was shown
    int frames = 0;
    int saves = 0;
    int loads_into_house = 0;
    int rooms_entered = 0;
    int houses_entered = 0;
    int wraps = 0;
};

inline bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

inline std::vector<std::uint8_t> read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline float field_at(const std::vector<std::uint8_t>& bytes, int position) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        const std::size_t at = static_cast<std::size_t>(position - 1 + i);
        bits = bits << 8 | (at < bytes.size() ? bytes[at] : 0u);
    }
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

class Session;
extern Session* active;  // the session whose game is running

class Session {
public:
    Session(std::uint32_t seed, Style style, int frame_budget)
        : rng_(seed), seed_(seed), style_(style), budget_(frame_budget) {}

    // Runs one program from the title screen: "1" for a new game, or "2" to
    // load the save file of the current folder.
    Outcome run(bool load) {
        load_ = load;
        saved_before_ = read_file("trmkp.dat");
        game::reset_state();
        backend_.clock_ms = 1000.0 * static_cast<double>(rng_() % 86400);
        platform::start(backend_);
        backend_.on_display = [this](int frame) { frame_head(frame); };
        backend_.on_wait = [this] { waiting(); };

        // A few stray keys in the menu (not the menu's own), then the choice.
        for (int i = static_cast<int>(rng_() % 4); i > 0; --i) {
            const std::string key = stray_key();
            if (key != "1" && key != "2") push(key);
        }
        push(load ? "2" : "1");

        active = this;
        out_.exit_code = platform::run_program([] { game::run_game(); });
        active = nullptr;
        out_.ended_by_program = !backend_.stop;
        out_.died = game::hero.health <= 0 && game::inventory.stars < 8;
        out_.won = game::inventory.stars >= 8;
        EXPECT_TRUE(backend_.error_boxes.empty())
            << where() << backend_.error_boxes.front().title << "\n"
            << backend_.error_boxes.front().text;
        return out_;
    }

    // A failed check ends the session at once, naming the seed and frame.
    void fail(const std::string& what) {
        ADD_FAILURE() << where() << what;
        backend_.stop = true;
    }

    std::string where() const {
        return "seed " + std::to_string(seed_) + ", frame " + std::to_string(frame_) + ": ";
    }

    const platform::HeadlessBackend& backend() const { return backend_; }

    // Called at the head of every frame with its number (a long run's
    // progress line).
    std::function<void(int)> on_frame;

private:
    std::mt19937 rng_;
    std::uint32_t seed_;
    Style style_;
    int budget_;
    bool load_ = false;
    SoakBackend backend_;
    Outcome out_;
    int frame_ = 0;
    int waits_ = 0;
    std::vector<std::uint8_t> saved_before_;

    // What the player is doing.
    enum class Goal { wander, house, save_house, world_edge };
    Goal goal_ = Goal::wander;
    double goal_x_ = 0, goal_y_ = 0;  // target room
    int goal_frames_ = 0;             // wander: frames left
    int edge_dx_ = 0, edge_dy_ = 0;   // world_edge: the way out
    double edge_from_x_ = 0, edge_from_y_ = 0;
    bool item_reached_ = false;
    double last_room_x_ = 0, last_room_y_ = 0, last_inside_ = 0, last_saved_ = 0;

    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    void push(const std::string& key) {
        if (key.size() == 2 && key[0] == '\0')
            platform::key_ring().push(
                platform::KeyEntry::extended(static_cast<std::uint8_t>(key[1])));
        else
            for (char c : key) platform::key_ring().push(platform::KeyEntry::character(c));
    }

    // Keys the game does not use, or uses elsewhere: capitals, digits, the
    // menu keys, blank, Enter, Esc, Backspace, Tab, control codes, extended.
    std::string stray_key() {
        static const char* const keys[] = {"A",  "D",    "W",  "X",  "F",    "S",    "q",
                                           "z",  "y",    "1",  "2",  "0",    "9",    " ",
                                           "\r", "\x1b", "\b", "\t", "\x01", "\x7f", "~"};
        if (chance(15)) return std::string{'\0', static_cast<char>(59 + pick(30))};
        return keys[pick(static_cast<int>(std::size(keys)))];
    }

    std::string action_key() {
        static const char* const keys[] = {"s", "s", "s", "k", "k", "e", "e", "c", "v", "r"};
        return keys[pick(static_cast<int>(std::size(keys)))];
    }

    // ---- Checks at the head of every frame ------------------------------------

    void check_frame() {
        using namespace game;
        if (!(input.pollCount >= 0 && input.pollCount < 8000))
            return fail("pollCount " + std::to_string(input.pollCount));
        const double numbers[] = {hero.x,
                                  hero.y,
                                  hero.facing,
                                  hero.health,
                                  hero.inside,
                                  room.x,
                                  room.y,
                                  inventory.crosses,
                                  inventory.spCharges,
                                  inventory.beastCharges,
                                  inventory.bombs,
                                  inventory.stars,
                                  screen.background};
        for (double v : numbers)
            if (!whole(v)) return fail("a game number that is not whole: " + std::to_string(v));
        for (int k = 1; k <= 8; ++k) {
            const Enemy& e = enemy[k];
            if (!whole(e.x) || !whole(e.y) || !whole(e.hp) || !whole(e.kind))
                return fail("enemy " + std::to_string(k) + " off the whole numbers");
            if (!whole(drop[k].x) || !whole(drop[k].y))
                return fail("drop " + std::to_string(k) + " off the whole numbers");
        }
        if (hero.health > 300) return fail("health " + std::to_string(hero.health));
        if (save.failedThisVisit != 0) return fail("a save failed");
    }

    // A save just made: the file holds it whole.
    void check_save() {
        const auto bytes = read_file("trmkp.dat");
        if (bytes.size() < 159)
            return fail("save file of " + std::to_string(bytes.size()) + " bytes");
        if (field_at(bytes, 156) != game::save.point) return fail("save point not in the file");
        for (int k = 1; k <= 8; ++k)
            if (field_at(bytes, 36 + 8 * (k - 1)) != game::star[k].roomX ||
                field_at(bytes, 40 + 8 * (k - 1)) != game::star[k].roomY)
                return fail("star room " + std::to_string(k) + " not in the file");
        ++out_.saves;
    }

    // The first frame: the loaded game in its save house, or a new game.
    void check_start() {
        const float point = field_at(saved_before_, 156);
        const bool into_house = load_ && (point == 1 || point == 2);
        if (into_house) {
            ++out_.loads_into_house;
            if (game::hero.inside != 1 || game::room.x != (point == 1 ? 50 : 2) ||
                game::room.y != 25)
                fail("the load did not start in save house " + std::to_string(point));
        } else if (game::hero.inside != 0 || game::room.x != 50 || game::room.y != 25) {
            fail("a new game not in the start room");
        }
    }

    void frame_head(int frame) {
        frame_ = frame;
        waits_ = 0;
        if (on_frame) on_frame(frame);
        if (game::inventory.stars >= 8) return win_screen_pass();
        if (frame == 1) check_start();
        check_frame();
        if (backend_.stop) return;

        if (game::save.savedThisVisit == 1 && last_saved_ == 0) check_save();
        if (game::room.x != last_room_x_ || game::room.y != last_room_y_) ++out_.rooms_entered;
        if (game::hero.inside == 1 && last_inside_ == 0) ++out_.houses_entered;
        last_room_x_ = game::room.x;
        last_room_y_ = game::room.y;
        last_inside_ = game::hero.inside;
        last_saved_ = game::save.savedThisVisit;
        if (frame % 512 == 0) backend_.sounds.clear();  // the log would only grow

        if (frame >= budget_) {
            out_.frames = frame - 1;
            backend_.stop = true;  // the window closed
            return;
        }
        out_.frames = frame;

        // The soak tops the hero's health up between frames so that he lives
        // long enough to roam: no frame takes more than 100 (eight touches of
        // 12 and a blast of 4), and 150 still lets him take a big heart.
        // The dying runs leave it alone.
        if (style_ != Style::die && game::hero.health <= 110) game::hero.health = 150;
        if (style_ == Style::die && frame == 2)
            game::hero.health = static_cast<game::num>(1 + pick(20));

        press_keys();
    }

    // ---- Keys ------------------------------------------------------------------

    void press_keys() {
        plan_x_ = game::hero.x;
        plan_y_ = game::hero.y;
        // Mostly walking briskly, now and then standing about.
        const int moves = style_ == Style::win ? 12 : chance(75) ? 6 + pick(8) : pick(4);
        for (int i = 0; i < moves; ++i) {
            const std::string m = move_key();
            if (!m.empty()) push(m);
        }
        if (style_ == Style::win) return;
        for (int n = pick(3); n > 0; --n) {
            const int r = pick(100);
            if (r < 50) {
                push(action_key());
            } else if (r < 53) {
                push("f");
                if (chance(50)) push("\r");  // else typed while the map waits
            } else if (r < 70) {
                // A wrong turn.
                static const char* const moves4[] = {"a", "d", "w", "x"};
                push(moves4[pick(4)]);
            } else {
                push(stray_key());
            }
        }
    }

    // The next step towards the goal: one of "a", "d", "w", "x", or "".
    std::string move_key() {
        using namespace game;
        if (style_ == Style::die) return hero.inside == 1 ? std::string("x") : towards_enemy();
        if (goal_ == Goal::wander) {
            if (--goal_frames_ <= 0) choose_goal();
            static const char* const moves4[] = {"a", "d", "w", "x"};
            return moves4[pick(4)];
        }
        if (goal_ == Goal::world_edge) {
            // Walk off the world and one room on; then something else.
            // Only the wrap takes the room number back the other way.
            if ((edge_dx_ < 0 && room.x > edge_from_x_) ||
                (edge_dx_ > 0 && room.x < edge_from_x_) ||
                (edge_dy_ < 0 && room.y > edge_from_y_) ||
                (edge_dy_ > 0 && room.y < edge_from_y_)) {
                ++out_.wraps;
                choose_goal();
            }
            return edge_dx_ < 0 ? "a" : edge_dx_ > 0 ? "d" : edge_dy_ < 0 ? "w" : "x";
        }
        if (hero.inside == 1) {
            if (!item_reached_) {
                const auto [ix, iy] = item_spot();
                // Touched in the frame that finds him there at its head.
                if (hero.x == ix && hero.y == iy) item_reached_ = true;
                return step_to(ix, iy);
            }
            return "x";  // out through the bottom wall
        }
        if (item_reached_) {  // back outside: the visit is over
            choose_goal();
            return "";
        }
        if (room.x != goal_x_) return around_door(room.x < goal_x_ ? "d" : "a");
        if (room.y != goal_y_) return around_door(room.y < goal_y_ ? "x" : "w");
        return step_to(200, 56);  // the door
    }

    // Keys pushed in one frame act only in its key loop, so the walk is
    // planned from where the earlier keys of this frame will have taken him.
    double plan_x_ = 0, plan_y_ = 0;

    std::string step_to(double x, double y) {
        const char* key = plan_x_ < x   ? "d"
                          : plan_x_ > x ? "a"
                          : plan_y_ < y ? "x"
                          : plan_y_ > y ? "w"
                                        : "";
        plan(key);
        return key;
    }

    // A step on the way to another room, never into a door box (every room
    // is treated as if it had a house).
    std::string around_door(std::string key) {
        double x = plan_x_, y = plan_y_;
        if (key == "a") --x;
        if (key == "d") ++x;
        if (key == "w") --y;
        if (key == "x") ++y;
        if (game::world::in_door_box(x, y)) {
            if (key == "w" || key == "x")
                key = plan_x_ < 200 ? "a" : "d";
            else
                key = plan_y_ < 56 ? "w" : "x";
        }
        plan(key);
        return key;
    }

    void plan(const std::string& key) {
        if (key == "a") --plan_x_;
        if (key == "d") ++plan_x_;
        if (key == "w") --plan_y_;
        if (key == "x") ++plan_y_;
    }

    // Where each house keeps its item.
    std::pair<double, double> item_spot() const {
        using namespace game;
        for (int k = 1; k <= 8; ++k)
            if (star[k].here == 1 && room.x == star[k].roomX && room.y == star[k].roomY)
                return {150, 110};
        const auto here = [](world::RoomAt at) { return room.x == at.x && room.y == at.y; };
        if (here(world::save_house_1) || here(world::save_house_2)) return {154, 112};  // plant
        if (here(world::church)) return {190, 108};                                     // crosses
        if (here(world::boomerang_house)) return {152, 112};
        if (here(world::sp_house) || here(world::beast_house)) return {182, 114};  // piles
        return {150, 115};                                                         // big heart
    }

    void choose_goal() {
        using namespace game;
        item_reached_ = false;
        if (style_ == Style::win) return nearest_house(true);
        const int r = pick(100);
        if (r < 35) {
            goal_ = Goal::save_house;
            const world::RoomAt a = world::save_house_2, b = world::save_house_1;
            const world::RoomAt nearer = std::fabs(room.x - a.x) < std::fabs(room.x - b.x) ? a : b;
            goal_x_ = nearer.x;
            goal_y_ = nearer.y;
        } else if (r < 70) {
            nearest_house();
        } else if (r < 85) {
            goal_ = Goal::world_edge;
            edge_from_x_ = room.x;
            edge_from_y_ = room.y;
            edge_dx_ = edge_dy_ = 0;
            switch (pick(4)) {
                case 0: edge_dx_ = -1; break;
                case 1: edge_dx_ = 1; break;
                case 2: edge_dy_ = -1; break;
                default: edge_dy_ = 1; break;
            }
        } else {
            goal_ = Goal::wander;
            goal_frames_ = 20 + pick(200);
        }
    }

    // The nearest house room other than this one (any house, or only the
    // rooms of the stars still to be found).
    void nearest_house(bool stars_only = false) {
        using namespace game;
        goal_ = Goal::house;
        double best = 1e9;
        auto consider = [&](double x, double y) {
            const double d = std::fabs(x - room.x) + std::fabs(y - room.y);
            if (d > 0 && d < best) {
                best = d;
                goal_x_ = x;
                goal_y_ = y;
            }
        };
        for (int k = 1; k <= 8; ++k)
            if (star[k].here == 1) consider(star[k].roomX, star[k].roomY);
        if (!stars_only)
            for (const auto& h : world::fixed_houses) consider(h.room.x, h.room.y);
        if (best == 1e9) {  // nowhere else to go: this room again
            goal_x_ = room.x;
            goal_y_ = room.y;
        }
    }

    // Onto the exact pixel of the nearest active enemy.
    std::string towards_enemy() {
        using namespace game;
        double best = 1e9, tx = hero.x, ty = hero.y;
        for (int k = 1; k <= 8; ++k) {
            const Enemy& e = enemy[k];
            if (e.active != 1 || e.hasHit != 0 || e.x < 0 || e.x > 319 || e.y < 0 || e.y > 199)
                continue;
            const double d = std::fabs(e.x - hero.x) + std::fabs(e.y - hero.y);
            if (d < best) {
                best = d;
                tx = e.x;
                ty = e.y;
            }
        }
        return step_to(tx, ty);
    }

    // ---- Waiting screens -----------------------------------------------------------

    // A line typed on the map or the death screen: a few characters (some
    // taken back), then Enter.
    void waiting() {
        if (++waits_ > 1000) return fail("the game waits and no key helps");
        if (platform::key_ring().size() > 0) return;
        static const char* const typed[] = {"a", "Z", "7", " ", "\b", "\t", "?", "\x07", "\x1c"};
        for (int n = pick(6); n > 0; --n) push(typed[pick(static_cast<int>(std::size(typed)))]);
        push("\r");
    }

    void win_screen_pass() {
        if (out_.frames + 1 >= budget_) return fail("the win screen went on to the end");
        ++out_.frames;
        push(chance(25) ? " " : "z");
    }
};

}  // namespace soak
