#include "x11_window.h"

#include <X11/Xlib.h>

namespace {

// The first top-level window whose title begins with `prefix`, and its title.
Window find(Display* d, const std::string& prefix, std::string* title) {
    Window found = 0, root_ret = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                if (std::string(name).rfind(prefix, 0) == 0) {
                    found = children[i];
                    if (title) *title = name;
                }
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

FoundWindow find_window(const std::string& display, const std::string& prefix) {
    FoundWindow out;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return out;
    if (const Window w = find(d, prefix, &out.title)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
            out.found = true;
            out.x = a.x;
            out.y = a.y;
            out.width = a.width;
            out.height = a.height;
        }
    }
    XCloseDisplay(d);
    return out;
}

bool send_window_close(const std::string& display, const std::string& title) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Window found = find(d, title, nullptr);
    if (found) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = found;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, found, False, NoEventMask, &e);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return found != 0;
}
