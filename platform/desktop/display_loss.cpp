#include "display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "runtime.h"

namespace platform::desktop {
namespace {

// Xlib's own end for a broken connection is exit(1), on whichever thread
// finds it: with the window's and the listener's connections that is two
// threads in exit at once, which deadlock or abort. Instead the first
// thread to find it stops the game and ends the program; any other one
// waits for that end.

constexpr std::chrono::milliseconds lost_display_wait{1500};

std::atomic<DesktopBackend*> g_lost_display_backend{nullptr};
std::atomic<bool> g_ending_for_lost_display{false};
thread_local bool t_game_thread = false;

[[noreturn]] void end_for_lost_display() {
    const bool first = !g_ending_for_lost_display.exchange(true);
    DesktopBackend* backend = g_lost_display_backend.load();
    if (first) {
        static const char message[] = "Tarrow Moorkeep: the connection to the X server was lost\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    }
    if (t_game_thread) {
        // Found by the game itself (the error box's display check): it
        // stops here as at its next step.
        platform::abandon_files();
        if (first) ::_exit(1);
        if (backend) backend->game_finished();
    } else if (first) {
        if (backend) {
            backend->request_stop();
            backend->wait_game_finished(lost_display_wait);
        }
        ::_exit(1);
    }
    for (;;) ::pause();  // the first thread ends the program
}

int on_io_error(Display*) { end_for_lost_display(); }
void on_io_error_exit(Display*, void*) { end_for_lost_display(); }

}  // namespace

void end_program_on_lost_display(DesktopBackend& backend) {
    g_lost_display_backend = &backend;
    XSetIOErrorHandler(on_io_error);
}

void guard_display(Display* display) {
    if (display) XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

void mark_game_thread() { t_game_thread = true; }

}  // namespace platform::desktop
