/*
 * Gives the tests small Xlib clients that find, close, destroy, resize and sample windows, or
 * watch, hold or crowd a display. Every connection comes from open_display, which installs once
 * per process handlers that ignore X errors and let a broken connection only fail its calls. The
 * free functions open a connection, act and close it within one call. The classes keep their
 * Display* as a void* for as long as they live, and WindowDestroyer hands its connection to a
 * thread of its own until its destructor joins it.
 */
#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A window may go at any moment while a helper looks at it, and the test's
// X server may be killed under a helper's connection. Xlib's defaults end
// the whole test program for either (an X error, or exit(1) for a broken
// connection), so every helper's connection ignores X errors, and a broken
// one only makes its calls fail. The error handler is the process's: one
// for every connection here.
int ignore_error(Display*, XErrorEvent*) { return 0; }
int ignore_io_error(Display*) { return 0; }
void keep_going(Display*, void*) {}

Display* open_display(const std::string& name) {
    // The helpers run on several threads at once, as in the test walking windows while others
    // vanish, so the process-wide handlers are installed exactly once.
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        XSetErrorHandler(ignore_error);
        XSetIOErrorHandler(ignore_io_error);
    });
    Display* d = XOpenDisplay(name.c_str());
    // The exit handler belongs to each connection, so it is set on every one; because keep_going
    // returns, Xlib does not call exit(1) and the dead connection's later calls simply fail.
    if (d) XSetIOErrorExitHandler(d, keep_going, nullptr);
    return d;
}

// The window's title: the UTF-8 one (_NET_WM_NAME) when it has one, else
// WM_NAME as it stands.
bool title_of(Display* d, Window w, std::string* title) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for up to 1024 32-bit units of _NET_WM_NAME typed UTF8_STRING; on a window that has
    // just gone, the ignored error leaves no data, and the WM_NAME fallback below fails the same
    // way, so the window is skipped.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const bool got = format == 8 && count > 0;
        // The title takes the property's length, not a terminating null.
        if (got) title->assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (got) return true;
    }
    char* name = nullptr;
    if (!XFetchName(d, w, &name) || !name) return false;
    *title = name;
    XFree(name);
    return true;
}

// The first top-level window whose title begins with `prefix`, and its title.
Window find(Display* d, const std::string& prefix, std::string* title) {
    Window found = 0, root_ret = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    // XQueryTree lists the root's children in stacking order, bottom first, so "first" means the
    // lowest match.
    if (XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            std::string name;
            // A prefix test: rfind at position 0 matches only at the start, and an empty prefix
            // matches any titled window.
            if (title_of(d, children[i], &name) && name.rfind(prefix, 0) == 0) {
                found = children[i];
                if (title) *title = name;
            }
        }
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

FoundWindow find_window(const std::string& display, const std::string& prefix) {
    FoundWindow out;
    Display* d = open_display(display);
    if (!d) return out;
    // The title is filled in even for an unmapped window, while found stays false.
    if (const Window w = find(d, prefix, &out.title)) {
        XWindowAttributes a;
        // For a top-level window the parent is the root, so x and y are root coordinates.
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
    Display* d = open_display(display);
    if (!d) return false;
    const Window found = find(d, title, nullptr);
    if (found) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = found;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        // The WM_PROTOCOLS message a window manager sends, carrying the WM_DELETE_WINDOW atom and
        // no timestamp; with an empty event mask it goes to the window's owner.
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, found, False, NoEventMask, &e);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return found != 0;
}

bool destroy_window(const std::string& display, const std::string& title) {
    Display* d = open_display(display);
    if (!d) return false;
    const Window found = find(d, title, nullptr);
    if (found) {
        XDestroyWindow(d, found);
        XSync(d, False);
    }
    XCloseDisplay(d);
    // True when a window was found, even if it vanished before the destroy took effect.
    return found != 0;
}

namespace {
bool g_redirect_refused = false;
int note_refusal(Display*, XErrorEvent* e) {
    // BadAccess is what the server answers when another client already redirects the root's
    // substructure.
    if (e->error_code == BadAccess) g_redirect_refused = true;
    return 0;
}
}  // namespace

RefusingWindowManager::RefusingWindowManager(const std::string& display) {
    Display* d = open_display(display);
    if (!d) return;
    display_ = d;
    // Errors still pending from earlier requests are flushed first, so only the selection below
    // can set the flag.
    XSync(d, False);
    g_redirect_refused = false;
    // The refusal comes as an X error: noted here, then ignored again.
    auto* previous = XSetErrorHandler(note_refusal);
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    // The sync makes any refusal arrive while note_refusal is still the handler.
    XSync(d, False);
    XSetErrorHandler(previous);
    // This connection never reads its events, so redirected map and configure requests from other
    // clients wait unanswered.
    active_ = !g_redirect_refused;
}

RefusingWindowManager::~RefusingWindowManager() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool RefusingWindowManager::resize(const std::string& title, int width, int height) {
    auto* d = static_cast<Display*>(display_);
    if (!d) return false;
    const Window found = find(d, title, nullptr);
    if (found) {
        // The redirecting client's own requests are exempt from the redirect, so this resize takes
        // effect.
        XResizeWindow(d, found, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(d, False);
    }
    return found != 0;
}

long root_pixel(const std::string& display, int x, int y) {
    Display* d = open_display(display);
    if (!d) return -1;
    long out = -1;
    if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long p = XGetPixel(image, 0, 0);
        const Visual* v = DefaultVisual(d, DefaultScreen(d));
        // Shifts the mask down to its lowest set bit and scales the field to 0–255; for example a
        // 5-bit red mask 0xF800 gives shift 11 and mask 0x1F, and a field of 16 becomes 16*255/31
        // = 131.
        auto component = [p](unsigned long mask) {
            if (!mask) return 0L;
            int shift = 0;
            while (!(mask & 1)) mask >>= 1, ++shift;
            return static_cast<long>(((p >> shift) & mask) * 255 / mask);
        };
        out =
            component(v->red_mask) << 16 | component(v->green_mask) << 8 | component(v->blue_mask);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

WindowIds window_ids(const std::string& display, const std::string& prefix) {
    WindowIds out;
    Display* d = open_display(display);
    if (!d) return out;
    out.window = find(d, prefix, nullptr);
    Window parent = 0;
    if (out.window && XGetTransientForHint(d, out.window, &parent)) out.transient_for = parent;
    XCloseDisplay(d);
    return out;
}

// ---- The destroyer ----------------------------------------------------------------

struct WindowDestroyer::State {
    After after;
    // delay_ms and quit are written by the test's thread and read by the watcher, hence atomics.
    std::atomic<int> delay_ms{0};
    std::atomic<int> destroyed{0};
    std::atomic<bool> quit{false};
    std::thread thread;
};

WindowDestroyer::WindowDestroyer(const std::string& display, After after) {
    Display* d = open_display(display);
    if (!d) return;
    display_ = d;
    state_ = new State;
    state_->after = after;
    // SubstructureNotify on the root reports top-level windows as they are created and mapped.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // The selection is in place before the constructor returns, so no window made afterwards is
    // missed.
    XSync(d, False);
    state_->thread = std::thread([d, s = state_] {
        using clock = std::chrono::steady_clock;
        struct Due {
            Window window;
            clock::time_point at;
        };
        std::vector<Due> due;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        while (!s->quit.load()) {
            // XPending also flushes and reads from the socket, and the loop drains every queued
            // event.
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                Window w = 0;
                if (e.type == CreateNotify && s->after == After::creation &&
                    e.xcreatewindow.parent == DefaultRootWindow(d))
                    w = e.xcreatewindow.window;
                if (e.type == MapNotify && s->after == After::mapping &&
                    e.xmap.event == DefaultRootWindow(d))
                    w = e.xmap.window;
                // The delay is read when the event arrives, so set_delay_ms affects only windows
                // seen after it.
                if (w) due.push_back({w, clock::now() + std::chrono::milliseconds(s->delay_ms)});
            }
            const auto now = clock::now();
            for (auto it = due.begin(); it != due.end();) {
                if (it->at <= now) {
                    // A window that has already gone only raises an ignored BadWindow.
                    XDestroyWindow(d, it->window);
                    XFlush(d);
                    ++s->destroyed;
                    it = due.erase(it);
                } else {
                    ++it;
                }
            }
            // A server that has gone ends the watch.
            if (poll(&fd, 1, due.empty() ? 20 : 0) > 0 && (fd.revents & (POLLHUP | POLLERR))) break;
        }
    });
}

WindowDestroyer::~WindowDestroyer() {
    if (!state_) return;
    // The thread is joined before the connection it uses is closed.
    state_->quit = true;
    state_->thread.join();
    XCloseDisplay(static_cast<Display*>(display_));
    delete state_;
}

void WindowDestroyer::set_delay_ms(int ms) {
    if (state_) state_->delay_ms = ms;
}

int WindowDestroyer::destroyed() const { return state_ ? state_->destroyed.load() : 0; }

// A null display_ makes held() false.
DisplayHold::DisplayHold(const std::string& display) : display_(open_display(display)) {}

DisplayHold::~DisplayHold() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

WindowCrowd::WindowCrowd(const std::string& display, int count) {
    Display* d = open_display(display);
    if (!d) return;
    display_ = d;
    for (int i = 0; i < count; ++i)
        windows_.push_back(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, 0, 0));
    XSync(d, False);
}

void WindowCrowd::vanish() {
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    while (!windows_.empty()) {
        XDestroyWindow(d, windows_.back());
        // Syncing after each destroy spreads the 400 destructions across the other thread's walk.
        XSync(d, False);
        windows_.pop_back();
    }
}

WindowCrowd::~WindowCrowd() {
    // Closing the connection destroys any windows vanish() did not.
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}
