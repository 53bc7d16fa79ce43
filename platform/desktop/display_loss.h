// The end of the program when the X server goes away (a logout, a crashed
// display server), whichever thread's X connection finds it.
#pragma once

#include <chrono>

typedef struct _XDisplay Display;

namespace platform::desktop {

// From now on a lost X server, found on any thread's connection, ends the
// program with exit code 1 and one line of its own (program_end.h): the
// game is stopped at its next step first, when there is one.
void end_program_on_lost_display();
// Makes Xlib's last resort for a broken connection of `display` the same
// end, should another IO error handler ever be installed in between.
void guard_display(Display* display);

// The program's own connection to the server, kept for the whole run to
// ask whether the server is still there. Nothing else uses it; it selects
// no events.
void keep_server_probe(Display* display);
// How long the server has to answer the probe before it counts as gone: a
// server that shuts down has left its request loop and never answers.
inline constexpr std::chrono::milliseconds server_answer_wait{2000};
// A round trip on the probe within `limit`: false when the server hangs
// up, the connection has failed, or no answer came in time (false too
// with no probe). Any thread, several at once; never on a connection of
// the window's or the listener's, so it may be called from an X error
// handler.
bool x_server_answers(std::chrono::milliseconds limit = server_answer_wait);
// The window is gone (destroyed by another client, or an X error says
// so): the end with code 0 when the server still answers, else the lost
// display's end. A server that shuts down destroys its windows before it
// drops its clients, so "window gone" alone proves nothing.
[[noreturn]] void leave_for_window_gone();

// While the window is being made, Mesa's GLX dies of SIGSEGV when the
// server goes away under it (it reads replies that never came). Until
// library_crashes_are_crashes(), such a crash is first put to the server
// behind the connection `x_fd` (a request written on it, up to
// crash_verdict_wait for the answer): a hang-up is the lost display's end
// (its line and code 1); an answer or none in time, and the crash stays a
// crash (the signal's own death).
inline constexpr std::chrono::milliseconds crash_verdict_wait{2000};
void lost_display_explains_crashes(int x_fd);
void library_crashes_are_crashes();

}  // namespace platform::desktop
