// Houses seen from outside: which house stands in the current room, its
// picture, and the door box that takes the hero in.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

struct FixedHouse {
    int x, y;
    HouseKind kind;
};

// Tested after the star rooms, in this order.
constexpr FixedHouse fixed_houses[] = {
    {25, 25, HouseKind::big_heart}, {75, 25, HouseKind::big_heart},
    {50, 2, HouseKind::church},     {50, 37, HouseKind::dark},
    {50, 49, HouseKind::dark},      {98, 25, HouseKind::grey},
    {50, 25, HouseKind::grey},      {2, 25, HouseKind::grey},
};

struct Look {
    int roof, upper_wall, lower_wall;  // upper: rows 54..58, lower: rows 59..61
    int background;                    // inside
};

Look look_of(HouseKind kind) {
    switch (kind) {
        case HouseKind::big_heart: return {6, 12, 12, 0};
        case HouseKind::church: return {6, 15, 15, 0};
        case HouseKind::dark: return {6, 0, 6, 0};
        case HouseKind::grey: return {8, 8, 8, 14};
        case HouseKind::star:
        default: return {6, 43, 43, 0};
    }
}

void draw_outline(const Look& look) {
    platform::draw_line(190, 50, 210, 50, look.roof);
    platform::draw_line(189, 51, 211, 51, look.roof);
    platform::draw_line(188, 52, 212, 52, look.roof);
    platform::draw_line(187, 53, 213, 53, look.roof);
    for (int y = 54; y <= 61; ++y)
        platform::draw_line(190, y, 210, y, y <= 58 ? look.upper_wall : look.lower_wall);
    for (int y = 58; y <= 61; ++y) platform::draw_line(195, y, 205, y, 0);
}

void draw_mark(HouseKind kind) {
    if (kind == HouseKind::church) {
        platform::plot_point(200, 50, 15);
        platform::draw_pen_path("U6D3R3L7");
    } else if (kind == HouseKind::dark) {
        platform::draw_circle(200, 45, 6, 0);
    }
}

bool in_door_box() {
    return hero.x >= 190 && hero.x <= 210 && hero.y >= 50 && hero.y <= 61;
}

}  // namespace

HouseKind house_select() {
    for (int k = 1; k <= 8; ++k)
        if (room.x == star[k].roomX && room.y == star[k].roomY) return HouseKind::star;
    for (const auto& h : fixed_houses)
        if (room.x == h.x && room.y == h.y) return h.kind;
    return HouseKind::none;
}

void house_exteriors(HouseKind kind) {
    if (kind == HouseKind::none || hero.inside != 0) return;
    const Look look = look_of(kind);
    draw_outline(look);
    draw_mark(kind);
    if (!in_door_box()) return;
    platform::loop_sound(sounds.house);
    hero.x = 170;
    hero.y = 140;
    hero.inside = 1;
    screen.background = static_cast<num>(look.background);
}

}  // namespace game
