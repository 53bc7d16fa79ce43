// The key loop: 8000 polls of the key ring per frame, one key at most per
// poll, each key moving the hero or leaving a request for a later section.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

constexpr num polls_per_frame = 8000;

bool is(const char* text) { return platform::strings_equal(input.key, text); }

void move(num facing, double dx, double dy) {
    hero.facing = facing;
    hero.x = sum(hero.x, dx);
    hero.y = sum(hero.y, dy);
}

// Blade origin for key s, from where the hero stands and faces.
void aim_sword() {
    if (hero.facing == hero_facing::left) {
        sword.x = hero.x;
        sword.y = sum(hero.y, 2);
    } else if (hero.facing == hero_facing::right) {
        sword.x = sum(hero.x, 4);
        sword.y = sum(hero.y, 2);
    } else if (hero.facing == hero_facing::up) {
        sword.x = sum(hero.x, 2);
        sword.y = hero.y;
    } else if (hero.facing == hero_facing::down) {
        sword.x = sum(hero.x, 2);
        sword.y = sum(hero.y, 4);
    }
}

// Boomerang start point for key k.
void aim_boomerang() {
    if (hero.facing == hero_facing::left || hero.facing == hero_facing::up) {
        boomerang.x = hero.x;
        boomerang.y = hero.y;
    } else if (hero.facing == hero_facing::right) {
        boomerang.x = sum(hero.x, 4);
        boomerang.y = hero.y;
    } else if (hero.facing == hero_facing::down) {
        boomerang.x = hero.x;
        boomerang.y = sum(hero.y, 4);
    }
}

// Takes one unit while the stock is not 0 (a stock below 0 keeps giving).
bool take(num& stock) {
    if (stock == 0) return false;
    stock = sum(stock, -1);
    return true;
}

// The eleven keys, in the order each poll tests them.
Flow act_on_key() {
    if (is("a")) move(hero_facing::left, -1, 0);
    if (is("d")) move(hero_facing::right, 1, 0);
    if (is("w")) move(hero_facing::up, 0, -1);
    if (is("x")) move(hero_facing::down, 0, 1);
    if (is("f")) return Flow::map;  // this poll is not counted
    if (is("c") && take(inventory.crosses)) flash.request = 1;
    if (is("v") && take(inventory.spCharges)) spMode.on = 1;
    if (is("r") && take(inventory.beastCharges)) beastMode.on = 1;
    if (is("s")) {
        sword.active = 1;
        aim_sword();
    }
    if (is("k") && inventory.hasBoomerang == 1) {
        boomerang.active = 1;
        aim_boomerang();
    }
    if (is("e") && take(inventory.bombs)) bomb.request = 1;
    return Flow::next;
}

}  // namespace

Flow key_loop() {
    for (;;) {
        input.key = platform::read_key();
        // Most polls find the ring empty, and "" matches no key.
        if (!input.key.empty() && act_on_key() == Flow::map) return Flow::map;

        input.pollCount = sum(input.pollCount, 1);
        if (input.pollCount >= polls_per_frame) {
            input.pollCount = 0;
            return Flow::next;
        }
    }
}

}  // namespace game
