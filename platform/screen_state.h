// The virtual screen's state, shared by screen.cpp, text.cpp and draw.cpp.
#pragma once

#include <cstdint>

#include "backend.h"

namespace platform::screen_detail {

struct ScreenState {
    Pixels pixels{};
    int foreground = 0;
    int background = 0;
    int last_colour = 0;  // last_drawing_colour
    float cursor_x = 0;   // graphics cursor, single precision
    float cursor_y = 0;
    int row = 1;  // text cursor, from 1
    int column = 1;
    bool newline_pending = false;
};

extern ScreenState g_screen;

constexpr int text_columns = 40;
constexpr int text_rows = 25;
constexpr int print_rows = 24;  // the print area; row 25 never scrolls

// The one test of a point against the screen, in whole pixels or in
// coordinates not yet turned into integers (NaN is off the screen).
template <class T>
constexpr bool on_screen(T x, T y) {
    return x >= 0 && y >= 0 && x < screen_width && y < screen_height;
}

// Sets one pixel if it is on the screen; true if it was.
inline bool put_pixel(long long x, long long y, int colour) {
    if (!on_screen(x, y)) return false;
    g_screen.pixels[static_cast<std::size_t>(y * screen_width + x)] =
        static_cast<std::uint8_t>(colour);
    return true;
}

// A colour as the game passes it: rounded, halves to even. Outside 0..255
// (or not a number) raises error 5 and gives false.
bool colour_index(double colour, int& out, where at);

}  // namespace platform::screen_detail
