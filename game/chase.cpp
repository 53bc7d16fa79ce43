// The enemies close in on the hero every 14th frame, flee from him in SP
// mode, and cost health once per life on exact contact.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

ChaseFlow enemy_chase() {
    chase.tick = sum(chase.tick, 1);
    if (spMode.on == 1) return ChaseFlow::flee;
    // Only exactly 14 steps: a count that got past it stays stuck.
    if (chase.tick != 14) return ChaseFlow::next;
    chase.tick = 0;
    chase_step();
    return ChaseFlow::next;
}

// One pixel toward the hero on each axis; dead slots move too.
void chase_step() {
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (hero.x > e.x) e.x = sum(e.x, 1);
        if (e.x > hero.x) e.x = sum(e.x, -1);
        if (hero.y > e.y) e.y = sum(e.y, 1);
        if (e.y > hero.y) e.y = sum(e.y, -1);
    }
}

// One pixel away from the hero on each axis; level axes stay.
void flight_step() {
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (e.x > hero.x) e.x = sum(e.x, 1);
        if (hero.x > e.x) e.x = sum(e.x, -1);
        if (e.y > hero.y) e.y = sum(e.y, 1);
        if (hero.y > e.y) e.y = sum(e.y, -1);
    }
}

Flow contact_damage() {
    if (hero.inside == 1) return Flow::next;
    // A slot killed earlier in this frame still hurts if it was active.
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (e.hasHit == 0 && e.active == 1 && e.x == hero.x && e.y == hero.y) {
            platform::play_sound_file("hit.ogg");
            hero.health = sum(hero.health, -e.damage);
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
