// Glue between the runtime's own modules. Not part of the seam.
#pragma once

#include <cmath>

#include "backend.h"

namespace platform::internal {

// Nearest whole number, halves to the even one, whatever the FPU's rounding
// mode is: floor, and a look at what it left.
inline double round_half_even(double v) {
    const double f = std::floor(v);
    const double d = v - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// screen.cpp: back to the state before set_screen_mode (all 0).
void reset_screen();
// screen.cpp / text.cpp: XOR the 8 x 8 cell at the text cursor with colour.
void xor_cursor_cell(int colour);

// runtime.cpp: hand the virtual screen to the backend now.
void present_now();
// runtime.cpp: while the runtime presents by itself (before the first
// display_frame, or while a line is read), present about 30 times a second.
void self_present_tick();
// runtime.cpp: read_text_line's presentation window.
void begin_line_input();
void end_line_input();

// keys.cpp, numbers.cpp, files.cpp: back to program start.
void reset_keys();
void reset_numbers();
void reset_files();

}  // namespace platform::internal
