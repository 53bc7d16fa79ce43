// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

Flow house_items() { return Flow::next; }

}  // namespace game
