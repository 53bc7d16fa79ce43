// The game's codes by name: the hero's and the enemies' facings (two
// different sets) and the colours it draws with. Game numbers are floats
// holding whole numbers, and the codes are compared with them exactly.
#pragma once

#include "state.h"

namespace game {

// hero.facing: the way the hero looks, set by the last move key.
namespace hero_facing {
inline constexpr num none = 0;  // at program start, before the first move
inline constexpr num left = 1;
inline constexpr num up = 2;
inline constexpr num down = 3;
inline constexpr num right = 4;
}  // namespace hero_facing

// enemy[k].facing: where the prongs point, given at the spawn. Also the
// sprite table's column.
namespace enemy_facing {
inline constexpr num left = 0;
inline constexpr num up = 1;
inline constexpr num down = 2;
inline constexpr num right = 3;
}  // namespace enemy_facing

// Palette indices of the standard 256-colour palette.
namespace colour {
inline constexpr int black = 0;
inline constexpr int green = 2;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_grey = 7;
inline constexpr int dark_grey = 8;
inline constexpr int light_green = 10;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
inline constexpr int amber = 43;        // the stars and the star houses' walls
inline constexpr int dark_brown = 186;  // the walls inside a house
}  // namespace colour

// screen.background: what frame_head clears the screen to.
namespace background {
inline constexpr num outdoors = colour::green;
inline constexpr num flash = colour::white;        // the cross flash
inline constexpr num dark = colour::black;         // SP mode's darkening
inline constexpr num house = colour::black;        // inside most houses
inline constexpr num grey_house = colour::yellow;  // inside a grey house
}  // namespace background

}  // namespace game
