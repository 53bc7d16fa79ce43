// Enemy sprites: line drawings by kind and facing, in the kind's colour.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

namespace {

// A stroke from (x + x1, y + y1) to (x + x2, y + y2), both ends drawn.
struct Stroke {
    int x1, y1, x2, y2;
};

struct Sprite {
    int count;
    Stroke strokes[7];
};

constexpr int kinds = 5;
constexpr int facings = 4;

constexpr int kind_colour[kinds] = {colour::red, colour::brown, colour::black, colour::light_green,
                                    colour::white};

static_assert(enemy_facing::left == 0 && enemy_facing::up == 1 && enemy_facing::down == 2 &&
              enemy_facing::right == 3);

// [kind][facing]: the columns are the enemy_facing codes; strokes in
// drawing order.
// clang-format off
constexpr Sprite sprites[kinds][facings] = {
    {   // red: a body with two short prongs
        {6, {{0, 1, 0, 5}, {4, 1, 4, 5}, {2, 2, 2, 4}, {3, 2, 3, 4}, {0, 2, -3, 2}, {0, 4, -3, 4}}},
        {6, {{1, 0, 5, 0}, {1, 4, 5, 4}, {2, 2, 4, 2}, {2, 3, 4, 3}, {2, 0, 2, -3}, {4, 0, 4, -3}}},
        {6, {{1, 0, 5, 0}, {1, 4, 5, 4}, {2, 2, 4, 2}, {2, 3, 4, 3}, {2, 4, 2, 7}, {4, 4, 4, 7}}},
        {6, {{0, 1, 0, 5}, {4, 1, 4, 5}, {2, 2, 2, 4}, {3, 2, 3, 4}, {4, 2, 7, 2}, {4, 4, 7, 4}}},
    },
    {   // brown: the red one with a snout between the prongs
        {7, {{0, 1, 0, 5}, {4, 1, 4, 5}, {2, 2, 2, 4}, {3, 2, 3, 4}, {0, 2, -3, 2}, {0, 4, -3, 4}, {-1, 3, 0, 3}}},
        {7, {{1, 0, 5, 0}, {1, 4, 5, 4}, {2, 2, 4, 2}, {2, 3, 4, 3}, {2, 0, 2, -3}, {4, 0, 4, -3}, {3, -1, 3, 0}}},
        {7, {{1, 0, 5, 0}, {1, 4, 5, 4}, {2, 2, 4, 2}, {2, 3, 4, 3}, {2, 4, 2, 7}, {4, 4, 4, 7}, {3, 5, 3, 4}}},
        {7, {{0, 1, 0, 5}, {4, 1, 4, 5}, {2, 2, 2, 4}, {3, 2, 3, 4}, {4, 2, 7, 2}, {4, 4, 7, 4}, {5, 3, 4, 3}}},
    },
    {   // black: long prongs
        {6, {{0, 1, 0, 5}, {4, 1, 4, 5}, {2, 2, 2, 4}, {3, 2, 3, 4}, {0, 2, -5, 2}, {0, 4, -5, 4}}},
        {6, {{1, 0, 5, 0}, {1, 4, 5, 4}, {2, 2, 4, 2}, {2, 3, 4, 3}, {2, 0, 2, -5}, {4, 0, 4, -5}}},
        {6, {{1, 0, 5, 0}, {1, 4, 5, 4}, {2, 2, 4, 2}, {2, 3, 4, 3}, {2, 4, 2, 9}, {4, 4, 4, 9}}},
        {6, {{0, 1, 0, 5}, {4, 1, 4, 5}, {2, 2, 2, 4}, {3, 2, 3, 4}, {4, 2, 9, 2}, {4, 4, 9, 4}}},
    },
    {   // green: a small body, long prongs on its outer rows
        {6, {{0, 1, 0, 4}, {4, 1, 4, 4}, {2, 2, 2, 3}, {3, 2, 3, 3}, {0, 1, -5, 1}, {0, 4, -5, 4}}},
        {6, {{1, 0, 4, 0}, {1, 4, 4, 4}, {2, 2, 3, 2}, {2, 3, 3, 3}, {1, 0, 1, -5}, {4, 0, 4, -5}}},
        {6, {{1, 0, 4, 0}, {1, 4, 4, 4}, {2, 2, 3, 2}, {2, 3, 3, 3}, {1, 4, 1, 9}, {4, 4, 4, 9}}},
        {6, {{0, 1, 0, 4}, {4, 1, 4, 4}, {2, 2, 2, 3}, {3, 2, 3, 3}, {4, 1, 9, 1}, {4, 4, 9, 4}}},
    },
    {   // white: no prongs, the same every way
        {4, {{0, 1, 0, 2}, {4, 1, 4, 2}, {2, 2, 2, 1}, {3, 2, 3, 1}}},
        {4, {{0, 1, 0, 2}, {4, 1, 4, 2}, {2, 2, 2, 1}, {3, 2, 3, 1}}},
        {4, {{0, 1, 0, 2}, {4, 1, 4, 2}, {2, 2, 2, 1}, {3, 2, 3, 1}}},
        {4, {{0, 1, 0, 2}, {4, 1, 4, 2}, {2, 2, 2, 1}, {3, 2, 3, 1}}},
    },
};
// clang-format on

// The sprite of enemyDraw's kind and facing; none for any other value.
const Sprite* find_sprite(int& colour) {
    for (int kind = 0; kind < kinds; ++kind) {
        if (enemyDraw.kind != kind) continue;
        for (int facing = 0; facing < facings; ++facing) {
            if (enemyDraw.facing != facing) continue;
            colour = kind_colour[kind];
            return &sprites[kind][facing];
        }
    }
    return nullptr;
}

}  // namespace

void enemy_draw_loop() {
    for (int k = 1; k <= enemy.size; ++k) {
        enemyDraw.slot = static_cast<num>(k);
        enemyDraw.kind = enemy[k].kind;
        enemyDraw.facing = enemy[k].facing;
        enemyDraw.x = enemy[k].x;
        enemyDraw.y = enemy[k].y;
        int colour = 0;
        const Sprite* sprite = find_sprite(colour);
        if (sprite == nullptr) continue;
        const double x = enemyDraw.x;
        const double y = enemyDraw.y;
        for (int i = 0; i < sprite->count; ++i) {
            const Stroke& s = sprite->strokes[i];
            platform::draw_line(x + s.x1, y + s.y1, x + s.x2, y + s.y2, colour);
        }
    }
    enemyDraw.slot = 0;
}

}  // namespace game
