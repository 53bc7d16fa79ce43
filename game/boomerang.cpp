// The boomerang: out 30 pixels along the hero's current facing, back until
// it is one pixel past him; a black X that kills every slot in its box.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

constexpr double reach = 30;

num step(num v, double by) { return static_cast<num>(double(v) + by); }

}  // namespace

void boomerang_update() {
    if (boomerang.active != 1) return;

    const double hx = hero.x, hy = hero.y;
    // Outward direction on the facing's axis: -1 for left and up, +1 for
    // right and down. Turn and end are measured from the hero this frame.
    auto fly = [](num& pos, double hero_pos, double out) {
        if (boomerang.returning == 0)
            pos = step(pos, out);
        else if (boomerang.returning == 1)
            pos = step(pos, -out);
        if (out < 0 ? hero_pos - reach >= pos : pos >= hero_pos + reach)
            boomerang.returning = 1;
        if (out < 0 ? pos >= hero_pos + 1 : hero_pos - 1 >= pos) {
            boomerang.returning = 0;
            boomerang.active = 0;
        }
    };
    if (hero.facing == 1) fly(boomerang.x, hx, -1);
    else if (hero.facing == 4) fly(boomerang.x, hx, +1);
    else if (hero.facing == 2) fly(boomerang.y, hy, -1);
    else if (hero.facing == 3) fly(boomerang.y, hy, +1);

    const double bx = boomerang.x, by = boomerang.y;
    platform::draw_line(bx, by, bx + 4, by + 4, 0);
    platform::draw_line(bx, by + 4, bx + 4, by, 0);

    for (int k = 1; k <= 8; ++k) {
        const double ex = enemy[k].x, ey = enemy[k].y;
        if (bx <= ex && ex <= bx + 4 && by <= ey && ey <= by + 4) enemy[k].alive = 0;
    }
}

}  // namespace game
