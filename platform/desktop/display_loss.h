// The end of the program when the X server goes away (a logout, a crashed
// display server), whichever thread's X connection finds it.
#pragma once

#include "desktop_backend.h"

typedef struct _XDisplay Display;

namespace platform::desktop {

// From now on a lost X server, found on any thread's connection, ends the
// program with exit code 1: the game is stopped at its next step first
// (which abandons unfinished file writes), for at most 1.5 s.
void end_program_on_lost_display(DesktopBackend& backend);
// Makes Xlib's last resort for a broken connection of `display` the same
// end, should another IO error handler ever be installed in between.
void guard_display(Display* display);
// Called on the game thread: a lost display found there stops the game there.
void mark_game_thread();

}  // namespace platform::desktop
