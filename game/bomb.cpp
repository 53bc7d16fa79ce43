// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

Flow bomb_update() { return Flow::next; }
void draw_bomb_picture(double, double) {}

}  // namespace game
