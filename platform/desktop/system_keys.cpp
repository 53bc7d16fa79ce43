#include "system_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

namespace platform::desktop {

void SystemKeyListener::start(unsigned long window, Handler handler) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || !window) {
        if (display) XCloseDisplay(display);
        return;
    }
    XSelectInput(display, window, KeyPressMask);
    XFlush(display);
    quit_ = false;
    thread_ = std::thread([this, display, handler = std::move(handler)] {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        while (!quit_.load()) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != KeyPress) continue;
                KeySym sym = NoSymbol;
                char text[8];
                XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
                const Modifiers mods{(event.xkey.state & ShiftMask) != 0,
                                     (event.xkey.state & ControlMask) != 0,
                                     (event.xkey.state & Mod1Mask) != 0};
                if (sym == XK_Pause) handler(system_pause, mods);
                else if (sym == XK_Break) handler(system_break, mods);
                else if (sym == XK_Scroll_Lock) handler(system_scroll_lock, mods);
            }
            poll(&fd, 1, 50);
        }
        XCloseDisplay(display);
    });
}

void SystemKeyListener::stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform::desktop
