// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

void enemy_reroll() {}
void death_drops() {}
void enemy_stats() {}
void spawn_side_roll() {}
void enemy_spawn() {}

}  // namespace game
