// The enemy life cycle: a dead slot rolls a new kind, leaves its drop,
// takes the stats of its kind and comes back at a screen edge.
#include "codes.h"
#include "platform.h"
#include "roll.h"
#include "sections.h"
#include "state.h"
#include "watch.h"

namespace game {

namespace {

struct Stats {
    num damage, hp;
};

// By kind: red, brown, black, green, white.
constexpr Stats normal_stats[5] = {{9, 4}, {5, 2}, {7, 3}, {6, 2}, {12, 5}};
constexpr Stats beast_stats[5] = {{5, 2}, {2, 1}, {4, 1}, {3, 1}, {7, 2}};

void take_stats(const Stats (&table)[5]) {
    for (int k = 1; k <= enemy.size; ++k) {
        if (enemy[k].alive != 0) continue;
        for (int kind = 0; kind < 5; ++kind) {
            if (enemy[k].kind == kind) {
                enemy[k].damage = table[kind].damage;
                enemy[k].hp = table[kind].hp;
            }
        }
    }
}

}  // namespace

void enemy_reroll() {
    for (int k = 1; k <= enemy.size; ++k) {
        if (enemy[k].alive != 0) continue;
        enemy[k].kind = roll(5);
        enemy[k].active = 0;
    }
}

void death_drops() {
    for (int k = 1; k <= enemy.size; ++k) {
        if (enemy[k].active == 0 && room.justEntered != 1) {
            drop[k].x = enemy[k].x;
            drop[k].y = enemy[k].y;
        }
    }
    room.justEntered = 0;
}

void enemy_stats() {
    if (beastMode.on == 0) take_stats(normal_stats);
    if (beastMode.on == 1) take_stats(beast_stats);
}

void spawn_side_roll() {
    for (int k = 1; k <= enemy.size; ++k) {
        if (enemy[k].alive != 0) continue;
        enemy[k].spawnSide = roll(4);
        enemy[k].active = 0;
        enemy[k].hasHit = 0;
    }
}

// Just outside each edge, facing into the screen. The places are not
// mirror images: the right one is 5 past the last column, the bottom one
// 25 below the last row, and along the top and bottom only columns 0..299
// are used.
void enemy_spawn() {
    for (int k = 1; k <= enemy.size; ++k) {
        Enemy& e = enemy[k];
        if (e.alive != 0) continue;
        if (e.spawnSide == 0) {
            e.x = -12;
            e.y = roll(200);
            e.facing = enemy_facing::right;
        } else if (e.spawnSide == 1) {
            e.x = roll(300);
            e.y = -12;
            e.facing = enemy_facing::down;
        } else if (e.spawnSide == 2) {
            e.x = 325;
            e.y = roll(200);
            e.facing = enemy_facing::left;
        } else if (e.spawnSide == 3) {
            e.x = roll(300);
            e.y = 225;
            e.facing = enemy_facing::up;
        }
        e.alive = 1;
    }
    watch::run(watch::after_enemy_spawn);
}

}  // namespace game
