// Not built yet: placeholder bodies so the tree links.
#include "internal.h"
#include "platform.h"
#include "runtime.h"

namespace platform {
namespace {
Pixels g_pixels{};
Palette g_palette{};
}
void set_screen_mode() {}
void set_colour(double, where) {}
void set_colour(double, double, where) {}
void clear_screen() {}
void print_wrap_check(std::string_view) {}
void print_string(std::string_view, int) {}
void set_text_cursor(int, int) {}
void plot_point(double, double, double, where) {}
void draw_line(double, double, double, double, double, where) {}
void draw_circle(double, double, double, double, where) {}
void draw_pen_path(std::string_view, where) {}
void read_text_line(std::string&) {}
const Pixels& screen_pixels() { return g_pixels; }
std::uint8_t pixel(int, int) { return 0; }
const Palette& palette() { return g_palette; }
int text_row() { return 1; }
int text_column() { return 1; }
bool text_newline_pending() { return false; }
int last_drawing_colour() { return 15; }
double graphics_cursor_x() { return 160; }
double graphics_cursor_y() { return 100; }
int foreground_colour() { return 15; }
int background_colour() { return 0; }
namespace internal {
void reset_screen() {}
void xor_cursor_cell(int) {}
}
}  // namespace platform
