// Not built yet: placeholder bodies so the tree links.
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

HouseKind house_select() { return HouseKind::none; }
void house_exteriors(HouseKind) {}

}  // namespace game
