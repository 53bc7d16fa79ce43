// The enemies close in on the hero every 14th frame, flee from him in SP
// mode, and cost health once per life on exact contact.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

Flow enemy_chase() {
    chase.tick = chase.tick + 1.0;
    if (spMode.on == 1) return Flow::flee;
    // Only exactly 14 steps: a count that got past it stays stuck.
    if (chase.tick != 14) return Flow::next;
    chase.tick = 0;
    chase_step();
    return Flow::next;
}

// One pixel toward the hero on each axis; dead slots move too.
void chase_step() {
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (hero.x > e.x) e.x = e.x + 1.0;
        if (e.x > hero.x) e.x = e.x - 1.0;
        if (hero.y > e.y) e.y = e.y + 1.0;
        if (e.y > hero.y) e.y = e.y - 1.0;
    }
}

// One pixel away from the hero on each axis; level axes stay.
void flight_step() {
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (e.x > hero.x) e.x = e.x + 1.0;
        if (hero.x > e.x) e.x = e.x - 1.0;
        if (e.y > hero.y) e.y = e.y + 1.0;
        if (hero.y > e.y) e.y = e.y - 1.0;
    }
}

Flow contact_damage() {
    if (hero.inside == 1) return Flow::next;
    // A slot killed earlier in this frame still hurts if it was active.
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (e.hasHit == 0 && e.active == 1 && e.x == hero.x && e.y == hero.y) {
            platform::play_sound_file("hit.ogg");
            hero.health = hero.health - static_cast<double>(e.damage);
            if (hero.health <= 0) return Flow::death;
            e.hasHit = 1;
        }
    }
    // New enemies may hurt from the next frame on.
    for (int k = 1; k <= enemy.size; ++k)
        if (enemy[k].alive == 1) enemy[k].active = 1;
    return Flow::next;
}

}  // namespace game
