// The ways the window can show the 320 x 200 picture, in the order Alt+Enter
// steps through them, and where the picture lands in a window of a size.
#pragma once

namespace platform::desktop {

enum class DisplayMode {
    window,            // 640 x 400, stretched to the window
    stretched,         // full screen, stretched, unsmoothed
    stretched_smooth,  // full screen, stretched, smoothed
    square,            // full screen, square pixels, the largest whole scale
    square_smooth,     // full screen, square pixels, as large as fits, smoothed
};

DisplayMode next_mode(DisplayMode mode);
bool is_full_screen(DisplayMode mode);
bool is_smoothed(DisplayMode mode);

struct Viewport {
    int x, y, width, height;  // from the window's bottom left, as GL counts
};

Viewport viewport_for(DisplayMode mode, int window_width, int window_height);

// Keeps the window's full-screen state and the picture in step with the
// display state that Alt+Enter (or the game's request) has reached, however
// fast the key is pressed. The window is asked to enter or leave full
// screen only once its previous change has shown in a new size (or has had
// `settle_ms` to show); until then the picture is drawn as the window is.
class DisplaySwitch {
public:
    enum class Ask { nothing, enter_full_screen, leave_full_screen };
    static constexpr double settle_ms = 700;

    // The window starts as a window of size w x h.
    DisplaySwitch(int w, int h) : width_(w), height_(h) {}

    // Alt+Enter: the next state of the cycle.
    Ask cycle(double now_ms) { return want(next_mode(wanted_), now_ms); }
    Ask want(DisplayMode mode, double now_ms);
    // The window reports its size (the reshape callback).
    Ask resized(int w, int h, double now_ms);
    // Called now and then: a change that never showed a new size (a window
    // manager that keeps it) counts as done once settle_ms have passed.
    Ask tick(double now_ms);

    DisplayMode wanted() const { return wanted_; }
    // How the picture is drawn: the wanted state when the window has its
    // full-screen state, else the window's own (stretched or window).
    DisplayMode shown() const;
    bool full_screen() const { return full_; }
    bool switching() const { return switching_; }

private:
    Ask settle(double now_ms);

    DisplayMode wanted_ = DisplayMode::window;
    bool full_ = false;       // what the window has reached
    bool switching_ = false;  // a change is asked and has not shown yet
    double asked_ms_ = 0;
    int width_, height_;  // the window's size, as last reported
    int asked_width_ = 0, asked_height_ = 0;
};

}  // namespace platform::desktop
