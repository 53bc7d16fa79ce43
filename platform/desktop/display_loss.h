// The end of the program when the X server goes away (a logout, a crashed
// display server), whichever thread's X connection finds it.
#pragma once

typedef struct _XDisplay Display;

namespace platform::desktop {

// From now on a lost X server, found on any thread's connection, ends the
// program with exit code 1 and one line of its own (program_end.h): the
// game is stopped at its next step first, when there is one.
void end_program_on_lost_display();
// Makes Xlib's last resort for a broken connection of `display` the same
// end, should another IO error handler ever be installed in between.
void guard_display(Display* display);

}  // namespace platform::desktop
