/*
 * A thread with its own X connection watches the game window for key presses and for the window's
 * destruction. Pause, Break, Scroll Lock and any key freeglut does not report go to the handler,
 * while a DestroyNotify for the window calls `gone`. start opens the connection and starts the
 * thread, and stop sets quit_ and joins it.
 */
#include "system_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>

#include "display_loss.h"

namespace platform::desktop {
namespace {

// The keys freeglut reports itself (to glutKeyboardFunc when they type a
// character, else to glutSpecialFunc with these keysyms); the listener
// reports every other key so that each press reaches the backend once.
bool reported_by_freeglut(KeySym sym, int typed) {
    // A key that typed text reaches glutKeyboardFunc whatever its keysym.
    if (typed > 0) return true;
    if (sym >= XK_F1 && sym <= XK_F12) return true;
    switch (sym) {
        // clang-format off
        case XK_Left: case XK_KP_Left: case XK_Right: case XK_KP_Right:
        case XK_Up: case XK_KP_Up: case XK_Down: case XK_KP_Down:
        case XK_Prior: case XK_KP_Prior: case XK_Next: case XK_KP_Next:
        case XK_Home: case XK_KP_Home: case XK_End: case XK_KP_End:
        case XK_Insert: case XK_KP_Insert: case XK_Num_Lock: case XK_KP_Begin:
        case XK_KP_Delete: case XK_Shift_L: case XK_Shift_R: case XK_Control_L:
        case XK_Control_R: case XK_Alt_L: case XK_Alt_R: case XK_Super_L: case XK_Super_R:
            // clang-format on
            return true;
        default: return false;
    }
}

}  // namespace

void SystemKeyListener::start(unsigned long window, Handler handler, GoneHandler gone) {
    Display* display = XOpenDisplay(nullptr);
    // A window id of 0 also leaves no thread, so stop has nothing to join.
    if (!display || !window) {
        if (display) XCloseDisplay(display);
        return;
    }
    guard_display(display);
    // StructureNotifyMask is what brings this connection the window's DestroyNotify.
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XFlush(display);
    // Reset before the thread starts, so a listener can be started again after a stop.
    quit_ = false;
    thread_ =
        std::thread([this, display, window, handler = std::move(handler), gone = std::move(gone)] {
            pthread_setname_np(pthread_self(), "system-keys");
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            while (!quit_.load()) {
                // XPending reads what has arrived without blocking, so each pass drains every
                // queued event before waiting.
                while (XPending(display) > 0) {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                        if (gone) gone();
                        continue;
                    }
                    if (event.type != KeyPress) continue;
                    KeySym sym = NoSymbol;
                    char text[8];
                    const int typed = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
                    const Modifiers mods{(event.xkey.state & ShiftMask) != 0,
                                         (event.xkey.state & ControlMask) != 0,
                                         (event.xkey.state & Mod1Mask) != 0};
                    // clang-format off
                if (sym == XK_Pause) handler(system_pause, mods);
                else if (sym == XK_Break) handler(system_break, mods);
                else if (sym == XK_Scroll_Lock) handler(system_scroll_lock, mods);
                else if (!reported_by_freeglut(sym, typed)) handler(system_other, mods);
                    // clang-format on
                }
                // Waits for the socket or 50 ms, so a stop set while no event arrives is seen
                // within about that long.
                poll(&fd, 1, 50);
            }
            // Closed on the thread that used it, and stop's join waits for this.
            XCloseDisplay(display);
        });
}

void SystemKeyListener::stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform::desktop
