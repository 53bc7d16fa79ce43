// The boomerang: out 30 pixels along the hero's current facing, back until
// it is one pixel past him; a black X that kills every slot in its box.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

constexpr double reach = 30;

}  // namespace

void boomerang_update() {
    if (boomerang.active != 1) return;

    const double hx = hero.x, hy = hero.y;
    // Outward direction on the facing's axis: -1 for left and up, +1 for
    // right and down. Turn and end are measured from the hero this frame.
    auto fly = [](num& pos, double hero_pos, double out) {
        if (boomerang.returning == 0)
            pos = sum(pos, out);
        else if (boomerang.returning == 1)
            pos = sum(pos, -out);
        if (out < 0 ? hero_pos - reach >= pos : pos >= hero_pos + reach) boomerang.returning = 1;
        if (out < 0 ? pos >= hero_pos + 1 : hero_pos - 1 >= pos) {
            boomerang.returning = 0;
            boomerang.active = 0;
        }
    };
    if (hero.facing == hero_facing::left)
        fly(boomerang.x, hx, -1);
    else if (hero.facing == hero_facing::right)
        fly(boomerang.x, hx, +1);
    else if (hero.facing == hero_facing::up)
        fly(boomerang.y, hy, -1);
    else if (hero.facing == hero_facing::down)
        fly(boomerang.y, hy, +1);

    const double bx = boomerang.x, by = boomerang.y;
    platform::draw_line(bx, by, bx + 4, by + 4, colour::black);
    platform::draw_line(bx, by + 4, bx + 4, by, colour::black);

    for (int k = 1; k <= 8; ++k) {
        const double ex = enemy[k].x, ey = enemy[k].y;
        if (bx <= ex && ex <= bx + 4 && by <= ey && ey <= by + 4) enemy[k].alive = 0;
    }
}

}  // namespace game
