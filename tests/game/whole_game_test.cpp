// Whole games on the headless backend, from the title screen to one of the
// two ends, played by a small pilot that reads the game state at each frame
// head and types the keys for that frame.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/save_files.h"
#include "harness.h"

namespace {

using game::hero;
using game::room;

constexpr int moves_per_frame = 14;  // and an Enter: the key ring holds 15
constexpr int frame_limit = 4000;    // a safety net, far above any game here

// The frame about to run moves the hero by itself (door, way out, room
// change): keys typed now would act from the wrong place.
bool hero_about_to_be_moved() {
    if (game::world::past_room_edge(hero.x, hero.y)) return true;
    if (hero.inside == 1) return game::world::outside_house_bounds(hero.x, hero.y);
    return game::house_select() != game::HouseKind::none &&
           game::world::in_door_box(hero.x, hero.y);
}

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

class Pilot {
public:
    struct Goal {
        enum Kind { star, save } kind;
        int slot;  // star slot
        int room_x, room_y;
    };

    std::vector<Goal> goals;
    bool hunt_after_goals = false;  // then walk into enemies until the end
    bool saved = false;

    std::vector<std::string> keys() {
        if (game::save.savedThisVisit == 1) saved = true;
        if (hero_about_to_be_moved()) return {};
        keys_.clear();
        if (const Goal* g = next_goal())
            go_for(*g);
        else if (hunt_after_goals)
            hunt();
        return keys_;
    }

private:
    std::vector<std::string> keys_;

    const Goal* next_goal() const {
        for (const auto& g : goals) {
            const bool done = g.kind == Goal::star ? game::star[g.slot].here == 0 : saved;
            if (!done) return &g;
        }
        return nullptr;
    }

    // Towards (x, y), x first, up to the frame's keys.
    void walk_to(double x, double y) {
        double hx = hero.x, hy = hero.y;
        while (static_cast<int>(keys_.size()) < moves_per_frame && hx != x) {
            keys_.push_back(x > hx ? "d" : "a");
            hx += x > hx ? 1 : -1;
        }
        while (static_cast<int>(keys_.size()) < moves_per_frame && hy != y) {
            keys_.push_back(y > hy ? "x" : "w");
            hy += y > hy ? 1 : -1;
        }
    }

    void walk_out() { walk_to(hero.x, 151); }

    // Outdoors, one room towards (rx, ry): sideways first, never through a
    // door box on the way.
    void travel_to_room(int rx, int ry) {
        if (room.x != rx) {
            if (hero.y >= 45 && hero.y <= 66) return walk_to(hero.x, 100);
            return walk_to(rx > room.x ? 360 : -20, hero.y);
        }
        if (hero.x >= 185 && hero.x <= 215) return walk_to(100, hero.y);
        walk_to(hero.x, ry > room.y ? 210 : -20);
    }

    void go_for(const Goal& g) {
        const bool in_goal_room = room.x == g.room_x && room.y == g.room_y;
        if (hero.inside == 1) {
            if (!in_goal_room) return walk_out();
            if (g.kind == Goal::star) return walk_to(150, 110);
            return walk_to(154, 112);
        }
        if (!in_goal_room) return travel_to_room(g.room_x, g.room_y);
        // The door: straight below or above it, then into the box's edge.
        if (hero.x != 200) {
            if (hero.y >= 45 && hero.y <= 66) return walk_to(hero.x, 100);
            return walk_to(200, hero.y);
        }
        walk_to(200, std::clamp<double>(hero.y, 50, 61));
    }

    // Onto the nearest enemy that can still hurt and stands within reach;
    // on to the next room down when there is none, or when a house stands here.
    void hunt() {
        if (hero.inside == 1) return walk_out();
        const bool house_here = game::house_select() != game::HouseKind::none;
        int best = 0;
        double best_distance = 1e9;
        for (int k = 1; k <= 8 && !house_here; ++k) {
            const auto& e = game::enemy[k];
            if (e.alive != 1 || e.hasHit != 0) continue;
            if (game::world::past_room_edge(e.x, e.y)) continue;
            const double d = std::abs(e.x - hero.x) + std::abs(e.y - hero.y);
            if (d < best_distance) {
                best_distance = d;
                best = k;
            }
        }
        if (best) return walk_to(game::enemy[best].x, game::enemy[best].y);
        travel_to_room(static_cast<int>(room.x), static_cast<int>(room.y) + 1);
    }
};

// Eight stars in seven rooms next to the start room, two in the first.
struct StarRoom {
    int x, y;
};
constexpr StarRoom star_rooms[8] = {{51, 25}, {51, 25}, {52, 25}, {52, 24},
                                    {51, 24}, {50, 24}, {49, 24}, {49, 25}};

std::vector<Pilot::Goal> star_goals(int first, int last) {
    std::vector<Pilot::Goal> g;
    for (int k = first; k <= last; ++k)
        g.push_back({Pilot::Goal::star, k, star_rooms[k - 1].x, star_rooms[k - 1].y});
    return g;
}

const Pilot::Goal save_in_house_1{Pilot::Goal::save, 0, 50, 25};

struct Outcome {
    bool ended_by_program = false;
    int frames = 0;
    bool started_in_save_house = false;
    double stars_at_start = -1;
    std::vector<std::string> sounds;
};

// Plays one game: "1" for a new game (whose stars are then put into the
// known rooms) or "2" to load, then the pilot's keys frame by frame.
Outcome play(const std::string& menu_key, Pilot& pilot) {
    testing_support::GameRun run;
    Outcome out;
    run.keys[0] = {menu_key};
    run.on_frame = [&](int frame) {
        if (frame == 1) {
            out.started_in_save_house = hero.inside == 1;
            out.stars_at_start = game::inventory.stars;
            if (menu_key == "1")
                for (int k = 1; k <= 8; ++k) {
                    game::star[k].roomX = game::num(star_rooms[k - 1].x);
                    game::star[k].roomY = game::num(star_rooms[k - 1].y);
                }
        }
        if (game::inventory.stars >= 8) {  // the win screen: space ends it
            testing_support::push_key(" ");
            return;
        }
        for (const auto& k : pilot.keys()) testing_support::push_key(k);
        testing_support::push_key("\r");  // ends the death screen's line when it comes
    };
    run.stop_at = frame_limit;
    run.run();
    out.ended_by_program = run.ended_by_program;
    out.frames = run.frames;
    out.sounds = run.backend.files_played();
    return out;
}

class WholeGame : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
};

TEST_F(WholeGame, WalksToAllEightStarsAndWinsThenAgainFromTheSave) {
    // A new game: four stars, a save in the start room's house, four more.
    Pilot first;
    first.goals = star_goals(1, 4);
    first.goals.push_back(save_in_house_1);
    for (const auto& g : star_goals(5, 8)) first.goals.push_back(g);
    const Outcome won = play("1", first);

    EXPECT_TRUE(won.ended_by_program) << "after " << won.frames << " frames";
    EXPECT_LT(won.frames, frame_limit);
    EXPECT_FALSE(won.started_in_save_house);
    EXPECT_EQ(game::inventory.stars, 8);
    EXPECT_GT(game::hero.health, 0);
    EXPECT_EQ(game::hero.inside, 1) << "won inside the last star house";
    EXPECT_EQ(game::room.x, 49);
    EXPECT_EQ(game::room.y, 25);
    EXPECT_EQ(count(won.sounds, "star.ogg"), 8);
    EXPECT_TRUE(first.saved);

    const auto file = testing_support::read_bytes("trmkp.dat");
    ASSERT_EQ(file.size(), 159u);

    // From the save: in save house 1 with four stars, the other four to go.
    Pilot second;
    second.goals = star_goals(5, 8);
    const Outcome again = play("2", second);

    EXPECT_TRUE(again.ended_by_program) << "after " << again.frames << " frames";
    EXPECT_TRUE(again.started_in_save_house);
    EXPECT_EQ(again.stars_at_start, 4);
    EXPECT_EQ(game::inventory.stars, 8);
    EXPECT_EQ(count(again.sounds, "star.ogg"), 4);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(game::star[k].roomX, star_rooms[k - 1].x) << k;
        EXPECT_EQ(game::star[k].roomY, star_rooms[k - 1].y) << k;
    }
}

TEST_F(WholeGame, LosesToTheEnemiesThenAgainFromTheSave) {
    Pilot first;
    first.goals = {save_in_house_1};
    first.hunt_after_goals = true;
    const Outcome lost = play("1", first);

    EXPECT_TRUE(lost.ended_by_program) << "after " << lost.frames << " frames";
    EXPECT_LT(lost.frames, frame_limit);
    EXPECT_LE(game::hero.health, 0);
    EXPECT_EQ(game::hero.inside, 0);
    EXPECT_GE(count(lost.sounds, "hit.ogg"), 1);
    EXPECT_EQ(count(lost.sounds, "star.ogg"), 0);
    EXPECT_TRUE(first.saved);
    ASSERT_EQ(testing_support::read_bytes("trmkp.dat").size(), 159u);

    Pilot second;
    second.hunt_after_goals = true;
    const Outcome again = play("2", second);

    EXPECT_TRUE(again.ended_by_program) << "after " << again.frames << " frames";
    EXPECT_TRUE(again.started_in_save_house);
    EXPECT_LE(game::hero.health, 0);
    EXPECT_GE(count(again.sounds, "hit.ogg"), 1);
}

// ---- Damaged save files in the whole program ---------------------------------

std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

testing_support::ByteFile file_of(float everywhere, float point) {
    testing_support::ByteFile f(159, 0);
    auto put = [&](int offset, float v) {
        for (int i = 0; i < 4; ++i)
            f[static_cast<std::size_t>(offset + i)] =
                static_cast<std::uint8_t>(float_bits(v) >> (8 * i));
    };
    for (int offset = 3; offset <= 147; offset += 4) put(offset, everywhere);
    put(155, point);
    return f;
}

struct DamagedRunCase {
    const char* name;
    bool no_file;
    float everywhere, point;
    bool in_save_house;
};

TEST_F(WholeGame, DamagedSaveFilesStillGiveAGameThatRuns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DamagedRunCase cases[] = {
        {"no file", true, 0, 0, false},
        {"huge numbers, save point 1.5", false, 3.0e38f, 1.5f, false},
        {"NaN, save point 3", false, nan, 3, false},
        {"NaN in save house 1", false, nan, 1, true},
        {"huge numbers in save house 2", false, -3.0e38f, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("trmkp.dat");
        if (!c.no_file) testing_support::write_bytes("trmkp.dat", file_of(c.everywhere, c.point));

        testing_support::GameRun run;
        run.keys[0] = {"2"};
        run.keys[2] = {"f", "\r"};                        // the map of the damaged star rooms
        run.keys[3] = std::vector<std::string>(14, "x");  // out of a save house
        run.keys[4] = std::vector<std::string>(14, "x");
        bool inside_at_start = false;
        run.on_frame = [&](int frame) {
            if (frame == 1) inside_at_start = hero.inside == 1;
        };
        run.stop_at = 8;
        run.run();

        EXPECT_FALSE(run.ended_by_program);
        EXPECT_EQ(run.frames, 8);
        EXPECT_EQ(inside_at_start, c.in_save_house);
        EXPECT_TRUE(run.backend.error_boxes.empty());
        if (!c.in_save_house) {
            // A new game over what was read: stars, items and health are new.
            EXPECT_EQ(game::hero.health, 100);
            for (int k = 1; k <= 8; ++k) {
                EXPECT_GE(game::star[k].roomX, 1);
                EXPECT_LE(game::star[k].roomX, 99);
                EXPECT_EQ(game::star[k].here, 1);
            }
            EXPECT_EQ(float_bits(game::inventory.bombs), float_bits(c.no_file ? 0 : c.everywhere));
        }
    }
}

}  // namespace
