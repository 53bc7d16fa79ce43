// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

Flow enemy_chase() { return Flow::next; }
void chase_step() {}
void flight_step() {}
Flow contact_damage() { return Flow::next; }

}  // namespace game
