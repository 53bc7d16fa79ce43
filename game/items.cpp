// The items inside the houses: drawn while present in their room, taken
// when the hero's top-left point lies in their touch box.
#include "codes.h"
#include "platform.h"
#include "roll.h"
#include "sections.h"
#include "state.h"
#include "world.h"

namespace game {
namespace {

// Touch box in room pixels, tested against the hero's top-left point.
struct Box {
    int x1, x2, y1, y2;  // bounds included
};

bool touched(const Box& b) {
    return hero.x >= b.x1 && hero.x <= b.x2 && hero.y >= b.y1 && hero.y <= b.y2;
}

// Rooms match only on exact equality of both coordinates.
bool in_room(double x, double y) { return room.x == x && room.y == y; }
bool in_room(world::RoomAt at) { return in_room(at.x, at.y); }

constexpr Box cross_box{187, 193, 105, 111};
constexpr Box plant_box{150, 158, 105, 120};
constexpr Box boomerang_box{150, 155, 110, 115};
// Shared by the SP pile and the beast pile, which both draw from (180, 115).
constexpr Box pile_box{180, 184, 109, 119};
constexpr Box heart_box{140, 158, 109, 124};
constexpr Box star_box{145, 155, 105, 115};

// Big heart columns for x = 140 .. 158.
constexpr int heart_top[19] = {110, 110, 109, 109, 110, 110, 111, 112, 113, 114,
                               113, 112, 111, 110, 110, 109, 109, 110, 110};
// Each column runs from heart_top[i] down to heart_bottom[i]; column x = 149 (i = 9) spans
// 114..124, the heart's lowest point.
constexpr int heart_bottom[19] = {115, 116, 117, 118, 119, 120, 121, 122, 123, 124,
                                  123, 122, 121, 120, 119, 118, 117, 116, 115};

void draw_cross_pile() {
    platform::plot_point(190, 105, colour::white);
    platform::draw_pen_path("D6U3R3L7");
}

void draw_save_plant() {
    for (int x : {150, 152, 154, 156, 158})
        platform::draw_line(x, 105, 154, 112, colour::light_green);
    platform::draw_line(154, 112, 154, 120, colour::light_green);
}

void draw_boomerang_item() {
    platform::draw_line(150, 110, 155, 115, colour::black);
    platform::draw_line(150, 115, 155, 110, colour::black);
}

void draw_sp_pile() {
    platform::plot_point(180, 115, colour::red);
    platform::draw_pen_path("D3R1U4D5R1U5D6R1U4D5R1D3");
}

void draw_beast_pile() {
    platform::plot_point(180, 115, colour::magenta);
    platform::draw_pen_path("D6R1U2D5R1U2D6R1U3D5R1D5");
}

void draw_big_heart() {
    for (int i = 0; i < 19; ++i)
        platform::draw_line(140 + i, heart_top[i], 140 + i, heart_bottom[i], colour::light_red);
}

void draw_star() {
    platform::plot_point(150, 110, colour::amber);
    platform::draw_pen_path("D5H5F5E5G5L5R5F5H5G5E5L5");
}

// A save plant: draws always, saves once per visit.
void save_plant(const world::SavePoint& at) {
    if (!in_room(at.room)) return;
    draw_save_plant();
    // The plant is still drawn after a save, but once savedThisVisit or failedThisVisit is set it
    // stops saving until house_interior clears both as the hero leaves.
    if (save.savedThisVisit != 0 || save.failedThisVisit != 0) return;
    if (!touched(plant_box)) return;
    save.point = static_cast<num>(at.point);
    save_write();
}

// k is 1 or 2 and picks big_heart_rooms[k - 1].
void big_heart(int k) {
    if (bigHeart[k].here != 1 || !in_room(world::big_heart_rooms[k - 1])) return;
    draw_big_heart();
    if (!touched(heart_box)) return;
    // Above 150 health the heart fills to 300 and stays: at 200 health becomes 300, the next test
    // fails, and the heart is neither sounded nor removed. At 100 it gives 250 and is taken.
    if (static_cast<double>(hero.health) + 150 > 300) hero.health = 300;
    if (hero.health < 300) {
        hero.health = sum(hero.health, 150);
        platform::play_sound_file("heart.ogg");
        bigHeart[k].here = 0;
    }
}

}  // namespace

Flow house_items() {
    if (crossPile.here == 1 && in_room(world::church)) {
        draw_cross_pile();
        if (touched(cross_box)) {
            crossPile.bonus = roll(9);
            // Crosses gain 10 plus the bonus rolled here.
            inventory.crosses = sum(inventory.crosses, 10, crossPile.bonus);
            crossPile.here = 0;
        }
    }

    for (const auto& p : world::save_points) save_plant(p);

    if (boomerangItem.here == 1 && in_room(world::boomerang_house)) {
        draw_boomerang_item();
        if (touched(boomerang_box)) {
            inventory.hasBoomerang = 1;
            boomerangItem.here = 0;
        }
    }

    if (spPile.here == 1 && in_room(world::sp_house)) {
        draw_sp_pile();
        if (touched(pile_box)) {
            spPile.bonus = roll(5);
            // SP charges gain 6 plus the rolled bonus; beast charges below gain a flat 4.
            inventory.spCharges = sum(inventory.spCharges, spPile.bonus, 6);
            spPile.here = 0;
        }
    }

    if (beastPile.here == 1 && in_room(world::beast_house)) {
        draw_beast_pile();
        if (touched(pile_box)) {
            inventory.beastCharges = sum(inventory.beastCharges, 4);
            beastPile.here = 0;
        }
    }

    big_heart(1);
    big_heart(2);

    // A star is drawn only while here is 1 and its room is current; on the eighth star the return
    // ends the loop, so later stars are neither drawn nor checked this frame.
    for (int k = 1; k <= 8; ++k) {
        if (star[k].here != 1 || !in_room(star[k].roomX, star[k].roomY)) continue;
        draw_star();
        if (!touched(star_box)) continue;
        platform::play_sound_file("star.ogg");
        inventory.stars = sum(inventory.stars, 1);
        if (inventory.stars >= 8) return Flow::win;  // the star stays: the game is over
        star[k].here = 0;
    }
    return Flow::next;
}

}  // namespace game
