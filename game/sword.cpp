// The sword: a 5-frame swing from a fixed blade origin, in the direction
// the hero faces now, hitting at most one slot per frame.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

constexpr double swing_frames = 5;
constexpr double blade = 5;

// The reach of the blade from origin (sx, sy) against a slot at (ex, ey).
// The x part is tested first; facing right and down compare the tip side
// against the far edge, which gives them a much shorter reach.
bool in_reach(double facing, double sx, double sy, double ex, double ey) {
    if (facing == 1)
        return (sx >= ex && sx - blade <= ex + 7) && (sy >= ey && sy <= ey + 7);
    if (facing == 4)
        return (sx >= ex && sx + blade <= ex + 7) && (sy >= ey && sy <= ey + 7);
    if (facing == 2)
        return (sx >= ex && sx <= ex + 7) && (sy >= ey && sy - blade <= ey + 7);
    if (facing == 3)
        return (sx >= ex && sx <= ex + 7) && (sy >= ey && sy + blade <= ey + 7);
    return false;
}

}  // namespace

void sword_update() {
    if (sword.active != 1) return;

    sword.timer = static_cast<num>(double(sword.timer) + 1);

    const double sx = sword.x, sy = sword.y;
    if (hero.facing == 1) platform::draw_line(sx, sy, sx - blade, sy, 15);
    if (hero.facing == 4) platform::draw_line(sx, sy, sx + blade, sy, 15);
    if (hero.facing == 2) platform::draw_line(sx, sy, sx, sy - blade, 15);
    if (hero.facing == 3) platform::draw_line(sx, sy, sx, sy + blade, 15);

    if (sword.timer == swing_frames) {
        sword.active = 0;
        sword.timer = 0;
        platform::play_sound_file("srdout.ogg");
    }

    sword_hit_handlers();
}

// Each tested slot loses its blast mark; the first slot in reach is hit and
// marked, and the slots after it are left alone.
void sword_hit_handlers() {
    const double facing = hero.facing;
    if (!(facing == 1 || facing == 2 || facing == 3 || facing == 4)) return;

    for (int k = 1; k <= 8; ++k) {
        Enemy& e = enemy[k];
        e.blastHit = 0;
        if (!in_reach(facing, sword.x, sword.y, e.x, e.y)) continue;
        platform::play_sound_file("jab.ogg");
        e.hp = static_cast<num>(double(e.hp) - 1);
        if (e.hp <= 0) e.alive = 0;
        e.blastHit = 1;
        return;
    }
}

}  // namespace game
