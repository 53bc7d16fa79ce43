// The virtual screen: 320 x 200 palette indices, the default VGA palette and
// the colour state.
#include <algorithm>
#include <array>
#include <memory>

#include "internal.h"
#include "platform.h"
#include "runtime.h"
#include "screen_state.h"

namespace platform {

namespace screen_detail {

// The one definition of the shared screen state; the functions below and the text code all work on
// this object in place.
ScreenState g_screen;

// Rounds first and then checks the range, so 255.4 is taken as 255, while 255.5 rounds to 256 and
// fails. On failure out is left untouched and the caller must stop.
bool colour_index(double colour, int& out, where at) {
    const double c = internal::round_half_even(colour);
    if (!(c >= 0.0 && c <= 255.0)) {  // also catches NaN
        raise_error(errors::illegal_function_call, at);
        return false;
    }
    out = static_cast<int>(c);
    return true;
}

}  // namespace screen_detail

namespace {

using screen_detail::g_screen;

// 6-bit DAC level to 8 bits, to the nearest whole number (never a tie).
constexpr std::uint8_t dac(int v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

// Built at compile time in three runs, each 6-bit level passed through dac; for example dac(32) =
// (8160 + 31) / 63 = 130.
constexpr Palette make_palette() {
    Palette p{};
    // 0-15: the sixteen CGA colours.
    constexpr int cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[i] = {dac(cga[i][0]), dac(cga[i][1]), dac(cga[i][2])};
    // 16-31: a grey ramp.
    constexpr int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = {dac(grey[i]), dac(grey[i]), dac(grey[i])};
    // 32-247: nine rings of 24 hues (bright, dim, dark; each strong, pale, paler).
    constexpr int levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    constexpr int hue[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    // Each hue row holds indices 0 to 4 into the ring's row of five levels. Ring r, hue h lands at
    // 32 + 24r + h, so the last one, ring 8 hue 23, is entry 247.
    for (int ring = 0; ring < 9; ++ring)
        for (int h = 0; h < 24; ++h) {
            const int* v = levels[ring];
            p[32 + ring * 24 + h] = {dac(v[hue[h][0]]), dac(v[hue[h][1]]), dac(v[hue[h][2]])};
        }
    // 248-255 stay black.
    return p;
}

// One table for the whole run: palette() hands out this object, and the colour setters never
// change it.
constexpr Palette g_palette = make_palette();

// Puts the text cursor at row 1, column 1 and the graphics cursor at the centre of the 320 x 200
// screen. Any pending new line is dropped, so the next print starts at the top.
void home_cursors() {
    g_screen.row = 1;
    g_screen.column = 1;
    g_screen.newline_pending = false;
    g_screen.cursor_x = 160;
    g_screen.cursor_y = 100;
}

}  // namespace

// Unlike clear_screen, this clears to index 0 whatever the background was, and sets the colours
// back to 15 on 0.
void set_screen_mode() {
    g_screen.pixels.fill(0);
    g_screen.foreground = 15;
    g_screen.background = 0;
    g_screen.last_colour = 15;
    home_cursors();
}

void set_colour(double foreground, where at) {
    int f;
    if (!screen_detail::colour_index(foreground, f, at)) return;
    g_screen.foreground = f;
}

// Both values are checked before either is stored, so a bad background also leaves the foreground
// as it was.
void set_colour(double foreground, double background, where at) {
    int f, b;
    if (!screen_detail::colour_index(foreground, f, at)) return;
    if (!screen_detail::colour_index(background, b, at)) return;
    g_screen.foreground = f;
    g_screen.background = b;
}

// Fills with the current background index, so the cleared screen takes the colour set last; then
// both cursors are homed.
void clear_screen() {
    g_screen.pixels.fill(static_cast<std::uint8_t>(g_screen.background));
    home_cursors();
}

const Pixels& screen_pixels() { return g_screen.pixels; }

// Off-screen points read as 0, the same value as an on-screen pixel of index 0, so a caller can't
// tell the two apart.
std::uint8_t pixel(int x, int y) {
    if (!screen_detail::on_screen(x, y)) return 0;
    return g_screen.pixels[static_cast<std::size_t>(y * screen_width + x)];
}

const Palette& palette() { return g_palette; }

int text_row() { return g_screen.row; }
int text_column() { return g_screen.column; }
bool text_newline_pending() { return g_screen.newline_pending; }
int last_drawing_colour() { return g_screen.last_colour; }
double graphics_cursor_x() { return g_screen.cursor_x; }
double graphics_cursor_y() { return g_screen.cursor_y; }
int foreground_colour() { return g_screen.foreground; }
int background_colour() { return g_screen.background; }

namespace internal {

// Made again in place: a ScreenState{} assigned from would be a 64 KB
// temporary on the caller's stack.
void reset_screen() {
    // Afterwards foreground and background are both 0 from the member defaults, not the 15 on 0
    // that set_screen_mode gives.
    std::destroy_at(&g_screen);
    std::construct_at(&g_screen);
}

}  // namespace internal

}  // namespace platform
