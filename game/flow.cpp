// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

void run_game() {}
void title_screen() {}
bool main_menu() { return true; }
void frame_loop() {}
void frame_head() {}
bool indoor_skip() { return hero.inside == 1; }
[[noreturn]] void death_screen() { platform::end_program(); }
[[noreturn]] void win_screen() { platform::end_program(); }

}  // namespace game
