// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

void bomb_pickups() {}

}  // namespace game
