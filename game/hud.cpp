// The status display: three lines at the top of every frame.
#include <string>
#include <string_view>

#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {
namespace {

// No line end is printed, so items run together until line_end.
void item(std::string_view text) {
    platform::print_wrap_check(text);
    platform::print_string(text, 0);
}

// A number and the blank after it are one item.
void number_item(num value) {
    std::string text = platform::number_to_string(value);
    text += ' ';
    item(text);
}

void line_end() { platform::print_string("", 1); }

}  // namespace

void hud_draw() {
    // The count shows one less than the stock: 5 bombs show 4, and 0 shows 0 rather than -1.
    hud.bombsShown = inventory.bombs > 0 ? sum(inventory.bombs, -1) : 0;
    // Each text needs a stock above 1, so a single SP charge, cross or beast charge shows nothing.
    hud.spText = inventory.spCharges > 1 ? "(Got SP)" : "";
    hud.crossText = inventory.crosses > 1 ? "(Got crosses)" : "";
    hud.beastText = inventory.beastCharges > 1 ? "(Got BEAST)" : "";
    hud.savedText = save.savedThisVisit == 1 ? "Game saved" : "";

    // Only the first line can turn red, at health 35 or below; the second line sets white again.
    platform::set_colour(hero.health <= 35 ? colour::red : colour::white);
    item("health: (");
    number_item(hero.health);
    item("/ 300)|bombs: (");
    number_item(hud.bombsShown);
    item("/ 60)");
    line_end();

    platform::set_colour(colour::white);
    item("STARS:");
    number_item(inventory.stars);
    item(hud.crossText);
    item(hud.spText);
    item(hud.beastText);
    line_end();

    item(hud.savedText);
    line_end();
}

}  // namespace game
