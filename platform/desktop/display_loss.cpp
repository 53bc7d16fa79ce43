#include "display_loss.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "process_signals.h"
#include "program_end.h"

namespace platform::desktop {
namespace {

// Xlib's own end for a broken connection is exit(1), on whichever thread
// finds it: with the window's and the listener's connections that is two
// threads in exit at once, which deadlock or abort, and library teardown
// under threads still inside the libraries. The program's own end instead:
// the first thread to find it decides it, any other waits for it.
constexpr char lost_display_line[] = "the connection to the X server was lost";

[[noreturn]] void end_for_lost_display() { leave_program(1, lost_display_line); }

int on_io_error(Display*) { end_for_lost_display(); }

volatile sig_atomic_t g_crash_probe_fd = -1;

// Async-signal-safe throughout.
bool server_gone(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

extern "C" void on_crash(int) {
    const int fd = g_crash_probe_fd;
    if (fd >= 0 && server_gone(fd)) {
        say_line(lost_display_line);
        ::_exit(1);
    }
    // Back to the default (the handler was reset on entry): the fault
    // comes again and ends the program as a crash.
}
void on_io_error_exit(Display*, void*) { end_for_lost_display(); }

}  // namespace

void end_program_on_lost_display() { XSetIOErrorHandler(on_io_error); }

void lost_display_explains_crashes(int x_fd) {
    g_crash_probe_fd = x_fd;
    set_signal_action(SIGSEGV, on_crash, SA_RESETHAND | SA_NODEFER);
    set_signal_action(SIGBUS, on_crash, SA_RESETHAND | SA_NODEFER);
}

void library_crashes_are_crashes() {
    set_signal_action(SIGSEGV, SIG_DFL);
    set_signal_action(SIGBUS, SIG_DFL);
    g_crash_probe_fd = -1;
}

void guard_display(Display* display) {
    if (display) XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

}  // namespace platform::desktop
