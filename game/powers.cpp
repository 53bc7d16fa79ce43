// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

void cross_flash() {}
void sp_flee() {}
void beast_timer() {}

}  // namespace game
