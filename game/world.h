// The world's fixed places: the rooms that hold a house and what stands in
// each, the save points, and the bounds the hero crosses (the edges of a
// room, the door box of a house, the walls inside). Every section that asks
// where a house or an item stands reads it here.
#pragma once

#include "codes.h"

namespace game {

enum class HouseKind { none, star, big_heart, church, dark, grey };

namespace world {

struct RoomAt {
    int x, y;
};

// The fixed rooms by name.
inline constexpr RoomAt start_room{50, 25};        // a new game begins here
inline constexpr RoomAt heart_house_west{25, 25};  // bigHeart[1]
inline constexpr RoomAt heart_house_east{75, 25};  // bigHeart[2]
inline constexpr RoomAt church{50, 2};             // the crosses
inline constexpr RoomAt sp_house{50, 37};          // dark: the SP charges
inline constexpr RoomAt beast_house{50, 49};       // dark: the beast charges
inline constexpr RoomAt boomerang_house{98, 25};   // grey
inline constexpr RoomAt save_house_1{50, 25};      // grey: save point 1
inline constexpr RoomAt save_house_2{2, 25};       // grey: save point 2

struct FixedHouse {
    RoomAt room;
    HouseKind kind;
    int map_colour;
};

// house_select tests them after the star rooms, in this order; the map
// draws them in it.
inline constexpr FixedHouse fixed_houses[] = {
    {heart_house_west, HouseKind::big_heart, colour::light_red},
    {heart_house_east, HouseKind::big_heart, colour::light_red},
    {church, HouseKind::church, colour::light_grey},
    {sp_house, HouseKind::dark, colour::black},
    {beast_house, HouseKind::dark, colour::black},
    {boomerang_house, HouseKind::grey, colour::dark_grey},
    {save_house_1, HouseKind::grey, colour::dark_grey},
    {save_house_2, HouseKind::grey, colour::dark_grey},
};

// bigHeart[k] lies in big_heart_rooms[k - 1].
inline constexpr RoomAt big_heart_rooms[2] = {heart_house_west, heart_house_east};

// save.point names the house whose plant wrote the save file.
struct SavePoint {
    int point;
    RoomAt room;
};
inline constexpr SavePoint save_points[] = {{1, save_house_1}, {2, save_house_2}};

// Past these the hero leaves the room (room_change).
inline constexpr double room_left = -14, room_right = 354, room_top = -14, room_bottom = 204;

inline bool past_room_edge(double x, double y) {
    return x < room_left || x > room_right || y < room_top || y > room_bottom;
}

// The door box in front of every house, bounds included (house_exteriors).
inline bool in_door_box(double x, double y) { return x >= 190 && x <= 210 && y >= 50 && y <= 61; }

// Inside a house: past these bounds the hero is out again (house_interior).
inline bool outside_house_bounds(double x, double y) {
    return x > 210 || x < 100 || y < 100 || y > 150;
}

}  // namespace world
}  // namespace game
