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

}  // namespace platform::desktop
