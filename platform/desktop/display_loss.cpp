#include "display_loss.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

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

void on_io_error_exit(Display*, void*) { end_for_lost_display(); }

std::atomic<Display*> g_probe{nullptr};
// One round trip at a time: two threads polling the one socket could each
// take the other's answer for none.
std::mutex g_probe_turn;

volatile sig_atomic_t g_crash_probe_fd = -1;

long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes a GetInputFocus request on the connection `fd` and waits up to
// `wait_ms` for what the server does: true when it hangs up, false when it
// answers or nothing comes in time. Async-signal-safe throughout; the
// connection is not usable by xcb after it.
bool server_hangs_up(int fd, long wait_ms) {
    const long deadline = now_ms() + wait_ms;
    // Whatever the connection held before is read away: only an answer to
    // this request counts.
    char buf[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n > 0 && now_ms() < deadline) continue;
        if (n > 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return errno == ECONNRESET;
    }
    // Opcode 43, one word long, in the client's own byte order (as xcb
    // writes it).
    const struct {
        std::uint8_t opcode, unused;
        std::uint16_t words;
    } request{43, 0, 1};
    if (::send(fd, &request, sizeof request, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
        (errno == EPIPE || errno == ECONNRESET))
        return true;
    for (long left; (left = deadline - now_ms()) > 0;) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r != 1) return false;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        if (p.revents & POLLNVAL) return false;
        const ssize_t n = ::recv(fd, buf, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) return true;
        if (n > 0) return false;  // an answer: the server is there
        if (errno == ECONNRESET) return true;
    }
    return false;
}

extern "C" void on_crash(int signal) {
    const int fd = g_crash_probe_fd;
    if (fd >= 0 && server_hangs_up(fd, crash_verdict_wait.count())) {
        say_line(lost_display_line);
        ::_exit(1);
    }
    // The handler was reset on entry: the signal, held until it returns,
    // then ends the program as a crash (as does the fault, coming again).
    ::raise(signal);
}

}  // namespace

void end_program_on_lost_display() { XSetIOErrorHandler(on_io_error); }

void guard_display(Display* display) {
    if (display) XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

void keep_server_probe(Display* display) { g_probe = display; }

bool x_server_answers(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::lock_guard turn(g_probe_turn);
    Display* display = g_probe.load();
    if (!display) return false;
    xcb_connection_t* c = XGetXCBConnection(display);
    if (xcb_connection_has_error(c)) return false;
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    if (xcb_flush(c) <= 0) return false;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error)) {
            const bool answered = reply || error;
            std::free(reply);
            std::free(error);
            return answered && !xcb_connection_has_error(c);
        }
        if (xcb_connection_has_error(c)) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
}

void leave_for_window_gone() {
    // Another end decided already: no need to ask.
    if (!program_ending() && !x_server_answers()) end_for_lost_display();
    leave_program(0);
}

void lost_display_explains_crashes(int x_fd) {
    g_crash_probe_fd = x_fd;
    // The handler is taken away on entry (SA_RESETHAND): a crash it lets
    // through ends the program and is never caught again.
    set_signal_action(SIGSEGV, on_crash, SA_RESETHAND);
    set_signal_action(SIGBUS, on_crash, SA_RESETHAND);
}

void library_crashes_are_crashes() {
    set_signal_action(SIGSEGV, SIG_DFL);
    set_signal_action(SIGBUS, SIG_DFL);
    g_crash_probe_fd = -1;
}

}  // namespace platform::desktop
