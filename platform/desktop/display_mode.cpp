/*
 * Steps the display mode through its Alt+Enter cycle, places the picture inside a window of any
 * size, and runs the DisplaySwitch state machine. want, resized and tick each update the switch's
 * state and then call settle, which sends at most one full-screen request at a time. A request
 * counts as done when the window reports a size other than the one it had when asked, or once
 * settle_ms have passed. shown() picks the drawn mode from the wanted state and the state the
 * window has reached.
 */
#include "display_mode.h"

#include <algorithm>

#include "backend.h"

namespace platform::desktop {

DisplayMode next_mode(DisplayMode mode) {
    switch (mode) {
        case DisplayMode::window: return DisplayMode::stretched;
        case DisplayMode::stretched: return DisplayMode::stretched_smooth;
        case DisplayMode::stretched_smooth: return DisplayMode::square;
        case DisplayMode::square: return DisplayMode::square_smooth;
        case DisplayMode::square_smooth: return DisplayMode::window;
    }
    // Reached only by a value outside the enum's five.
    return DisplayMode::window;
}

bool is_full_screen(DisplayMode mode) { return mode != DisplayMode::window; }

bool is_smoothed(DisplayMode mode) {
    return mode == DisplayMode::stretched_smooth || mode == DisplayMode::square_smooth;
}

Viewport viewport_for(DisplayMode mode, int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (mode == DisplayMode::window || mode == DisplayMode::stretched ||
        mode == DisplayMode::stretched_smooth)
        return {0, 0, w, h};

    int pw = 0, ph = 0;
    // The largest whole scale that fits. If screen_width and screen_height are 320 and 200, a 1920
    // x 1080 window gives min(6, 5) = 5: a 1600 x 1000 picture at (160, 40).
    const int scale = std::min(w / screen_width, h / screen_height);
    if (mode == DisplayMode::square && scale >= 1) {
        pw = screen_width * scale;
        ph = screen_height * scale;
    } else if (static_cast<long>(w) * screen_height <= static_cast<long>(h) * screen_width) {
        pw = w;  // as wide as the window, bars above and below
        ph = static_cast<int>(static_cast<long>(w) * screen_height / screen_width);
    } else {
        ph = h;  // as high as the window, bars left and right
        pw = static_cast<int>(static_cast<long>(h) * screen_width / screen_height);
    }
    pw = std::max(pw, 1);
    ph = std::max(ph, 1);
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

DisplaySwitch::Ask DisplaySwitch::want(DisplayMode mode, double now_ms) {
    wanted_ = mode;
    return settle(now_ms);
}

DisplaySwitch::Ask DisplaySwitch::resized(int w, int h, double now_ms) {
    width_ = w;
    height_ = h;
    // A size other than the one at asking means the asked change has shown.
    if (switching_ && (w != asked_width_ || h != asked_height_)) {
        switching_ = false;
        full_ = !full_;
    }
    return settle(now_ms);
}

DisplaySwitch::Ask DisplaySwitch::tick(double now_ms) {
    // The window manager never showed a new size, so the change is taken as done.
    if (switching_ && now_ms - asked_ms_ >= settle_ms) {
        switching_ = false;
        full_ = !full_;
    }
    return settle(now_ms);
}

DisplaySwitch::Ask DisplaySwitch::settle(double now_ms) {
    // One request at a time; nothing is asked when the window already has the wanted state.
    if (switching_ || is_full_screen(wanted_) == full_) return Ask::nothing;
    switching_ = true;
    asked_ms_ = now_ms;
    asked_width_ = width_;
    asked_height_ = height_;
    return full_ ? Ask::leave_full_screen : Ask::enter_full_screen;
}

DisplayMode DisplaySwitch::shown() const {
    if (is_full_screen(wanted_) == full_) return wanted_;
    // During a switch the picture follows the window's reached state.
    return full_ ? DisplayMode::stretched : DisplayMode::window;
}

}  // namespace platform::desktop
