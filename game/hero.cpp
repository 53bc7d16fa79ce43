// The hero's sprite: a normal look and a beast look, by facing.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

struct Stroke {
    int x1, y1, x2, y2, colour;
};

constexpr int grey = colour::light_grey, brown = colour::brown, beast = colour::magenta;

// Grey strokes first, then the brown body, the same in every facing.
// clang-format off
constexpr Stroke normal_left[] = {
    {0, 1, 0, 4, grey},  {1, 0, 1, 5, grey},  {3, 1, 3, 4, grey},  {2, 0, 2, 5, grey},
    {0, 2, 0, 3, brown}, {1, 1, 1, 4, brown}, {3, 2, 3, 3, brown}, {2, 1, 2, 4, brown}};
constexpr Stroke normal_right[] = {
    {0, 1, 0, 3, grey},  {1, 0, 1, 4, grey},  {3, 1, 3, 3, grey},  {2, 0, 2, 4, grey},
    {0, 2, 0, 3, brown}, {1, 1, 1, 4, brown}, {3, 2, 3, 3, brown}, {2, 1, 2, 4, brown}};
constexpr Stroke normal_up_down[] = {
    {1, 0, 4, 0, grey},  {0, 1, 5, 1, grey},  {1, 3, 4, 3, grey},  {0, 2, 5, 2, grey},
    {0, 2, 0, 3, brown}, {1, 1, 1, 4, brown}, {3, 2, 3, 3, brown}, {2, 1, 2, 4, brown}};

// A 5 x 5 block with a bump on two opposite sides.
constexpr Stroke beast_sideways[] = {
    {0, 0, 0, 4, beast},   {1, 0, 1, 4, beast}, {2, 0, 2, 4, beast}, {3, 0, 3, 4, beast},
    {4, 0, 4, 4, beast},   {2, -1, 3, -1, beast}, {2, 5, 3, 5, beast}};
constexpr Stroke beast_up_down[] = {
    {0, 0, 0, 4, beast},   {1, 0, 1, 4, beast}, {2, 0, 2, 4, beast}, {3, 0, 3, 4, beast},
    {4, 0, 4, 4, beast},   {-1, 2, -1, 3, beast}, {5, 2, 5, 3, beast}};
// clang-format on

template <int N>
void draw(const Stroke (&strokes)[N]) {
    const double x = hero.x, y = hero.y;
    for (const Stroke& s : strokes)
        platform::draw_line(x + s.x1, y + s.y1, x + s.x2, y + s.y2, s.colour);
}

}  // namespace

void hero_draw() {
    using namespace hero_facing;
    const num f = hero.facing;
    if (beastMode.on == 0) {
        if (f == left)
            draw(normal_left);
        else if (f == right)
            draw(normal_right);
        else if (f == up || f == down)
            draw(normal_up_down);
    }
    if (beastMode.on == 1) {
        if (f == left || f == right)
            draw(beast_sideways);
        else if (f == up || f == down)
            draw(beast_up_down);
    }
}

}  // namespace game
