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

// While the window is being made, Mesa's GLX dies of SIGSEGV when the
// server goes away under it (it reads replies that never came). Until
// library_crashes_are_crashes(), such a crash while the server behind the
// connection `x_fd` is verifiably gone is the lost display's end (its line
// and code 1); any other crash stays a crash.
void lost_display_explains_crashes(int x_fd);
void library_crashes_are_crashes();

}  // namespace platform::desktop
