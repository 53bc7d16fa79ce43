// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

Flow room_change() { return Flow::next; }
void world_wrap() {}

}  // namespace game
