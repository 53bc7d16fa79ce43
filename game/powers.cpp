// The three powers: the cross flash, SP mode's flight (with its one-time
// darkening) and the beast-mode timer.
#include "codes.h"
#include "platform.h"
#include "sections.h"
#include "state.h"

namespace game {

// Twelve frames: every slot dies in each, the screen is white in between.
// Without a cross in stock the flash stands where it is.
void cross_flash() {
    if (!(flash.request == 1 && inventory.crosses > 0)) return;

    screen.background =
        (flash.timer != 0 && flash.timer < 10) ? background::flash : background::outdoors;
    flash.timer = sum(flash.timer, 1);
    for (int k = 1; k <= 8; ++k) enemy[k].alive = 0;

    if (flash.timer == 12) {
        platform::play_sound_file("flash.ogg");
        flash.request = 0;
        flash.timer = 0;
    }
}

// SP mode's frame in place of the chase: with a charge in stock the
// enemies flee one pixel; the first ten such frames of the run darken.
void sp_flee() {
    if (inventory.spCharges <= 0) return;

    if (spMode.darkDone == 0) spMode.darkTimer = sum(spMode.darkTimer, 1);
    screen.background =
        (spMode.darkTimer != 0 && spMode.darkTimer < 10) ? background::dark : background::outdoors;
    if (spMode.darkTimer == 10) {
        spMode.darkDone = 1;
        spMode.darkTimer = 0;
        platform::play_sound_file("dark.ogg");
    }

    chase.tick = 0;
    flight_step();
}

void beast_timer() {
    if (beastMode.on != 1) return;
    beastMode.timer = sum(beastMode.timer, 1);
    if (beastMode.timer >= 36000) {
        beastMode.on = 0;
        beastMode.timer = 0;
    }
}

}  // namespace game
