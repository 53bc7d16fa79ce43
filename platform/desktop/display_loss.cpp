#include "display_loss.h"

#include <X11/Xlib.h>

#include "program_end.h"

namespace platform::desktop {
namespace {

// Xlib's own end for a broken connection is exit(1), on whichever thread
// finds it: with the window's and the listener's connections that is two
// threads in exit at once, which deadlock or abort, and library teardown
// under threads still inside the libraries. The program's own end instead:
// the first thread to find it decides it, any other waits for it.
[[noreturn]] void end_for_lost_display() {
    leave_program(1, "the connection to the X server was lost");
}

int on_io_error(Display*) { end_for_lost_display(); }
void on_io_error_exit(Display*, void*) { end_for_lost_display(); }

}  // namespace

void end_program_on_lost_display() { XSetIOErrorHandler(on_io_error); }

void guard_display(Display* display) {
    if (display) XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

}  // namespace platform::desktop
