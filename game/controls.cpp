// The key loop: 8000 polls of the key ring per frame, one key at most per
// poll, each key moving the hero or leaving a request for a later section.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

constexpr num polls_per_frame = 8000;

bool is(const char* text) { return platform::strings_equal(input.key, text); }

void move(num facing, double dx, double dy) {
    hero.facing = facing;
    hero.x = static_cast<num>(hero.x + dx);
    hero.y = static_cast<num>(hero.y + dy);
}

// Blade origin for key s, from where the hero stands and faces.
void aim_sword() {
    const double x = hero.x, y = hero.y;
    if (hero.facing == 1) {
        sword.x = static_cast<num>(x);
        sword.y = static_cast<num>(y + 2);
    } else if (hero.facing == 4) {
        sword.x = static_cast<num>(x + 4);
        sword.y = static_cast<num>(y + 2);
    } else if (hero.facing == 2) {
        sword.x = static_cast<num>(x + 2);
        sword.y = static_cast<num>(y);
    } else if (hero.facing == 3) {
        sword.x = static_cast<num>(x + 2);
        sword.y = static_cast<num>(y + 4);
    }
}

// Boomerang start point for key k.
void aim_boomerang() {
    const double x = hero.x, y = hero.y;
    if (hero.facing == 1 || hero.facing == 2) {
        boomerang.x = static_cast<num>(x);
        boomerang.y = static_cast<num>(y);
    } else if (hero.facing == 4) {
        boomerang.x = static_cast<num>(x + 4);
        boomerang.y = static_cast<num>(y);
    } else if (hero.facing == 3) {
        boomerang.x = static_cast<num>(x);
        boomerang.y = static_cast<num>(y + 4);
    }
}

// Takes one unit while the stock is not 0 (a stock below 0 keeps giving).
bool take(num& stock) {
    if (stock == 0) return false;
    stock = static_cast<num>(static_cast<double>(stock) - 1);
    return true;
}

// The eleven keys, in the order each poll tests them.
Flow act_on_key() {
    if (is("a")) move(1, -1, 0);
    if (is("d")) move(4, 1, 0);
    if (is("w")) move(2, 0, -1);
    if (is("x")) move(3, 0, 1);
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

        input.pollCount = static_cast<num>(input.pollCount + 1.0);
        if (input.pollCount >= polls_per_frame) {
            input.pollCount = 0;
            return Flow::next;
        }
    }
}

}  // namespace game
