// The sword: a 5-frame swing from a fixed blade origin, in the direction
// the hero faces now, hitting at most one slot per frame.
#include "codes.h"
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
    if (facing == hero_facing::left)
        return (sx >= ex && sx - blade <= ex + 7) && (sy >= ey && sy <= ey + 7);
    if (facing == hero_facing::right)
        return (sx >= ex && sx + blade <= ex + 7) && (sy >= ey && sy <= ey + 7);
    if (facing == hero_facing::up)
        return (sx >= ex && sx <= ex + 7) && (sy >= ey && sy - blade <= ey + 7);
    if (facing == hero_facing::down)
        return (sx >= ex && sx <= ex + 7) && (sy >= ey && sy + blade <= ey + 7);
    return false;
}

}  // namespace

void sword_update() {
    if (sword.active != 1) return;

    sword.timer = sum(sword.timer, 1);

    const double sx = sword.x, sy = sword.y;
    using namespace hero_facing;
    if (hero.facing == left) platform::draw_line(sx, sy, sx - blade, sy, colour::white);
    if (hero.facing == right) platform::draw_line(sx, sy, sx + blade, sy, colour::white);
    if (hero.facing == up) platform::draw_line(sx, sy, sx, sy - blade, colour::white);
    if (hero.facing == down) platform::draw_line(sx, sy, sx, sy + blade, colour::white);

    if (sword.timer == swing_frames) {
        sword.active = 0;
        sword.timer = 0;
        platform::play_sound_file("srdout.ogg");
    }

    sword_hit_handlers();
}

// Each tested slot loses its hit mark; the first slot in reach is hit and
// marked, and the slots after it are left alone.
void sword_hit_handlers() {
    using namespace hero_facing;
    const double facing = hero.facing;
    if (!(facing == left || facing == up || facing == down || facing == right)) return;

    for (int k = 1; k <= 8; ++k) {
        Enemy& e = enemy[k];
        e.hitMark = 0;
        if (!in_reach(facing, sword.x, sword.y, e.x, e.y)) continue;
        platform::play_sound_file("jab.ogg");
        e.hp = sum(e.hp, -1);
        if (e.hp <= 0) e.alive = 0;
        e.hitMark = 1;
        return;
    }
}

}  // namespace game
