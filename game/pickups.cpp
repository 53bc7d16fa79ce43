// The two random bomb pick-ups: each turns up with a chance of 1 in 1000
// per frame and gives 4 to 6 bombs, never taking the stock past 61.
#include "platform.h"
#include "roll.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

constexpr double bomb_cap = 61;

}  // namespace

void bomb_pickups() {
    // Draws in a fixed order: both waiting rolls, then both placements,
    // then both bonuses.
    for (int k = 1; k <= 2; ++k)
        if (bombPickup[k].roll != 0) bombPickup[k].roll = roll(1000);

    for (int k = 1; k <= 2; ++k) {
        BombPickup& p = bombPickup[k];
        if (p.shown == 0 && p.roll == 0) {
            p.x = roll(290);
            p.y = roll(190);
            p.shown = 1;
        }
    }

    for (int k = 1; k <= 2; ++k)
        if (bombPickup[k].shown == 1) draw_bomb_picture(bombPickup[k].x, bombPickup[k].y);

    for (int k = 1; k <= 2; ++k) {
        BombPickup& p = bombPickup[k];
        const double x = p.x, y = p.y, hx = hero.x, hy = hero.y;
        if (!(p.shown == 1 && x <= hx && hx <= x + 5 && y <= hy && hy <= y + 5 &&
              inventory.bombs < bomb_cap))
            continue;
        p.bonus = roll(3);
        const double stock = double(inventory.bombs) + double(p.bonus) + 4;
        if (stock > bomb_cap) {
            inventory.bombs = static_cast<num>(bomb_cap);  // topped up; it stays lying
        } else {
            inventory.bombs = static_cast<num>(stock);
            p.roll = 1;
            p.shown = 0;
        }
    }
}

}  // namespace game
