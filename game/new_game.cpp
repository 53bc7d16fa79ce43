// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

void new_game() {}
void star_placement() {}
void new_game_start() {}

}  // namespace game
