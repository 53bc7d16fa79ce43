// Closing and finding windows the way a window manager does (kept apart
// from the tests: Xlib's macros clash with GoogleTest's).
#pragma once

#include <string>
#include <vector>

// Sends WM_DELETE_WINDOW to the top-level window whose title begins so.
bool send_window_close(const std::string& display, const std::string& title);

// XDestroyWindow on the top-level window whose title begins so, from this
// connection, as another client would.
bool destroy_window(const std::string& display, const std::string& title);

// A window manager that refuses the clients whatever they ask of their
// windows (it takes their requests and never carries them out), for as
// long as it lives. It changes their sizes itself.
class RefusingWindowManager {
public:
    explicit RefusingWindowManager(const std::string& display);
    ~RefusingWindowManager();
    RefusingWindowManager(const RefusingWindowManager&) = delete;
    RefusingWindowManager& operator=(const RefusingWindowManager&) = delete;
    // False when another window manager holds the screen.
    bool active() const { return active_; }
    // The top-level window whose title begins so.
    bool resize(const std::string& title, int width, int height);

private:
    void* display_ = nullptr;  // Display*: Xlib stays out of this header
    bool active_ = false;
};

struct FoundWindow {
    bool found = false;
    std::string title;  // UTF-8 when the window gives one
    int x = 0, y = 0, width = 0, height = 0;
};

// The first top-level window whose title begins with `prefix`.
FoundWindow find_window(const std::string& display, const std::string& prefix);

// The colour of one pixel of the root window as 0xRRGGBB, or -1. Much
// quicker than a whole picture, for waits where every millisecond counts.
long root_pixel(const std::string& display, int x, int y);

// The X id of the first top-level window whose title begins with
// `prefix`, and the window its WM_TRANSIENT_FOR names (0 for none or not
// found).
struct WindowIds {
    unsigned long window = 0;
    unsigned long transient_for = 0;
};
WindowIds window_ids(const std::string& display, const std::string& prefix);

// Another client that destroys every top-level window made on the display,
// `delay_ms` after it is made or after it is first mapped, for as long as
// it lives: the game's window taken away as soon as it exists.
class WindowDestroyer {
public:
    enum class After { creation, mapping };
    WindowDestroyer(const std::string& display, After after);
    ~WindowDestroyer();
    WindowDestroyer(const WindowDestroyer&) = delete;
    WindowDestroyer& operator=(const WindowDestroyer&) = delete;
    bool active() const { return display_ != nullptr; }
    // For the windows made from now on.
    void set_delay_ms(int ms);
    // Windows destroyed so far.
    int destroyed() const;

private:
    struct State;
    void* display_ = nullptr;  // Display*
    State* state_ = nullptr;
};

// A connection held open for as long as it lives: an X server whose last
// client has gone resets, and refuses new clients for a moment.
class DisplayHold {
public:
    explicit DisplayHold(const std::string& display);
    ~DisplayHold();
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;
    bool held() const { return display_ != nullptr; }

private:
    void* display_ = nullptr;  // Display*
};

// `count` top-level windows of another client, untitled, for as long as it
// lives: vanish() destroys them one by one, the last made first, waiting
// for each, while a helper on another thread may be looking at them.
class WindowCrowd {
public:
    WindowCrowd(const std::string& display, int count);
    ~WindowCrowd();
    WindowCrowd(const WindowCrowd&) = delete;
    WindowCrowd& operator=(const WindowCrowd&) = delete;
    bool made() const { return display_ != nullptr; }
    void vanish();

private:
    void* display_ = nullptr;  // Display*
    std::vector<unsigned long> windows_;
};
