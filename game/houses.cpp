// Houses seen from outside: which house stands in the current room, its
// picture, and the door box that takes the hero in.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"
#include "world.h"

namespace game {
namespace {

// Colours for one house kind; the two wall colours differ only for the dark house, and background
// becomes screen.background when the hero goes in.
struct Look {
    int roof, upper_wall, lower_wall;  // upper: rows 54..58, lower: rows 59..61
    num background;                    // inside
};

// Star is also the default, so any kind not listed draws as a star house; house_exteriors returns
// before this for none.
Look look_of(HouseKind kind) {
    using namespace colour;
    switch (kind) {
        case HouseKind::big_heart: return {brown, light_red, light_red, background::house};
        case HouseKind::church: return {brown, white, white, background::house};
        case HouseKind::dark: return {brown, black, brown, background::house};
        case HouseKind::grey: return {dark_grey, dark_grey, dark_grey, background::grey_house};
        case HouseKind::star:
        default: return {brown, amber, amber, background::house};
    }
}

// The roof widens by one pixel each side per row, from 190..210 on row 50 to 187..213 on row 53;
// the door is drawn after the walls, so it covers rows 58..61 of both wall colours.
void draw_outline(const Look& look) {
    platform::draw_line(190, 50, 210, 50, look.roof);
    platform::draw_line(189, 51, 211, 51, look.roof);
    platform::draw_line(188, 52, 212, 52, look.roof);
    platform::draw_line(187, 53, 213, 53, look.roof);
    for (int y = 54; y <= 61; ++y)
        platform::draw_line(190, y, 210, y, y <= 58 ? look.upper_wall : look.lower_wall);
    for (int y = 58; y <= 61; ++y) platform::draw_line(195, y, 205, y, colour::black);  // the door
}

void draw_mark(HouseKind kind) {
    if (kind == HouseKind::church) {
        platform::plot_point(200, 50, colour::white);
        platform::draw_pen_path("U6D3R3L7");
    } else if (kind == HouseKind::dark) {
        platform::draw_circle(200, 45, 6, colour::black);
    }
}

}  // namespace

// Star rooms win over fixed houses, and the check ignores star[k].here, so a room keeps its star
// house after its star is taken.
HouseKind house_select() {
    for (int k = 1; k <= 8; ++k)
        if (room.x == star[k].roomX && room.y == star[k].roomY) return HouseKind::star;
    for (const auto& h : world::fixed_houses)
        if (room.x == h.room.x && room.y == h.room.y) return h.kind;
    return HouseKind::none;
}

void house_exteriors(HouseKind kind) {
    if (kind == HouseKind::none || hero.inside != 0) return;
    const Look look = look_of(kind);
    draw_outline(look);
    draw_mark(kind);
    if (!world::in_door_box(hero.x, hero.y)) return;
    platform::loop_sound(sounds.house);
    // From the next frame on, step 4 skips the enemies and house_interior draws the walls.
    hero.x = 170;
    hero.y = 140;
    hero.inside = 1;
    screen.background = look.background;
}

}  // namespace game
