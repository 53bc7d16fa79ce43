// A roll of n: one fresh draw of the generator, times n, rounded down.
// Every random choice of the game goes through here.
#pragma once

#include "platform.h"
#include "state.h"

namespace game {

inline num roll(double n) {
    return static_cast<num>(
        platform::floor_value(static_cast<double>(platform::random_number()) * n));
}

}  // namespace game
