// Text on the virtual screen: the 8 x 8 font, the text cursor, printing and
// scrolling, and reading a typed line.
#include <algorithm>
#include <cstring>
#include <string>

#include "font_8x8.h"
#include "internal.h"
#include "platform.h"
#include "runtime.h"
#include "screen_state.h"

namespace platform {

namespace {

using screen_detail::g_screen;
// Glyph size in pixels: 320 / 8 gives the 40 text columns and 200 / 8 the 25 rows.
constexpr int cell = 8;

// Gives the top-left pixel of a 1-based text cell, with no range check. Row 25, column 40 gives
// 24*2560 + 312 = 61752, and that cell's last pixel is 61752 + 7*320 + 7 = 63999, the end of the
// buffer.
std::uint8_t* cell_origin(int row, int column) {
    return g_screen.pixels.data() + (row - 1) * cell * screen_width + (column - 1) * cell;
}

// Opaque: font pixels in the foreground colour, the rest in the background.
void draw_glyph(int row, int column, unsigned char ch) {
    const auto fg = static_cast<std::uint8_t>(g_screen.foreground);
    const auto bg = static_cast<std::uint8_t>(g_screen.background);
    std::uint8_t* p = cell_origin(row, column);
    for (int y = 0; y < cell; ++y, p += screen_width) {
        // Bit 7 of each font byte is the leftmost pixel, hence 0x80 >> x.
        const std::uint8_t bits = font::glyphs[ch][y];
        for (int x = 0; x < cell; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
    }
}

void fill_cell(int row, int column, int colour) {
    std::uint8_t* p = cell_origin(row, column);
    for (int y = 0; y < cell; ++y, p += screen_width) std::memset(p, colour, cell);
}

// Text rows 2 to 24 move up one row; row 24 is cleared; row 25 stays.
void scroll_print_area() {
    std::uint8_t* top = g_screen.pixels.data();
    const std::size_t row_bytes = cell * screen_width;
    // Source and destination overlap, which memmove allows and memcpy does not; 23 rows of 2560
    // bytes move from text row 2 to row 1.
    std::memmove(top, top + row_bytes, (screen_detail::print_rows - 1) * row_bytes);
    std::memset(top + (screen_detail::print_rows - 1) * row_bytes, g_screen.background, row_bytes);
}

void new_line() {
    g_screen.column = 1;
    g_screen.newline_pending = false;
    // From row 24, or from row 25 where set_text_cursor may put it, the print area scrolls and the
    // cursor ends on row 24.
    if (g_screen.row + 1 > screen_detail::print_rows) {
        scroll_print_area();
        g_screen.row = screen_detail::print_rows;
    } else {
        ++g_screen.row;
    }
}

void print_char(char ch) { print_string(std::string_view(&ch, 1), 0); }

// Takes back the character printed last: the cursor steps back over it and
// its cell is cleared.
void unprint_char() {
    // A pending new line means the cursor never left the cell of the last character at column 40,
    // so only the flag is dropped before that cell is cleared.
    if (g_screen.newline_pending) {
        g_screen.newline_pending = false;
    } else if (g_screen.column > 1) {
        --g_screen.column;
    } else if (g_screen.row > 1) {
        --g_screen.row;
        g_screen.column = screen_detail::text_columns;
    } else {
        return;
    }
    fill_cell(g_screen.row, g_screen.column, g_screen.background);
}

// Codes that read_text_line drops without echoing or storing them.
bool adds_nothing(unsigned char c) {
    return c == 7 || (c >= 10 && c <= 12) || (c >= 28 && c <= 31);
}

// Ends read_text_line's presentation window however the line ends.
struct LineInputWindow {
    // The destructor runs on every way out of the enclosing block, exceptions included, so begin
    // and end stay paired.
    LineInputWindow() { internal::begin_line_input(); }
    ~LineInputWindow() { internal::end_line_input(); }
    LineInputWindow(const LineInputWindow&) = delete;
    LineInputWindow& operator=(const LineInputWindow&) = delete;
};

}  // namespace

// Starts a new line first when the item would run past the right edge. At column 35, an
// 8-character item would end at 8*34 + 64 = 336 > 320 and wraps, while a 6-character one ends at
// exactly 320 and fits. At column 1, or with a new line already pending, nothing is done.
void print_wrap_check(std::string_view item) {
    if (item.empty() || g_screen.newline_pending || g_screen.column <= 1) return;
    const std::size_t right = static_cast<std::size_t>(cell) * (g_screen.column - 1) +
                              static_cast<std::size_t>(cell) * item.size();
    if (right > static_cast<std::size_t>(screen_width)) new_line();
}

void print_string(std::string_view item, int line_end) {
    if (!item.empty()) {
        if (g_screen.newline_pending) new_line();
        for (std::size_t i = 0; i < item.size(); ++i) {
            draw_glyph(g_screen.row, g_screen.column, static_cast<unsigned char>(item[i]));
            // At column 40 the cursor stays put. A further character in the item forces a new
            // line, but the last one only marks it pending, so text that exactly fills a row does
            // not scroll until more is printed.
            if (g_screen.column < screen_detail::text_columns)
                ++g_screen.column;
            else if (i + 1 < item.size())
                new_line();
            else
                g_screen.newline_pending = true;
        }
    }
    if (line_end != 0) new_line();  // a pending new line is this one
}

void set_text_cursor(int row, int column) {
    // Out-of-range values are clamped, so row 0 becomes 1 and column 99 becomes 40; row 25,
    // outside the print area, is allowed.
    g_screen.row = std::clamp(row, 1, screen_detail::text_rows);
    g_screen.column = std::clamp(column, 1, screen_detail::text_columns);
    g_screen.newline_pending = false;
}

void read_text_line(std::string& target) {
    target.clear();
    {
        LineInputWindow window;
        // The cursor is shown by XOR with the foreground. XOR twice restores the cell, so every
        // change below turns the cursor off first and on again after, leaving no inverted cell
        // behind when it moves.
        internal::xor_cursor_cell(g_screen.foreground);
        bool done = false;
        while (!done) {
            checkpoint();
            internal::self_present_tick();
            KeyEntry entry;
            // Drains every key already queued before sleeping again; only single-byte entries
            // count.
            while (!done && key_ring().pop(entry)) {
                if (entry.length != 1) continue;  // empty or extended
                const auto c = static_cast<unsigned char>(entry.bytes[0]);
                if (c == 13) {
                    done = true;
                    break;
                }
                if (adds_nothing(c)) continue;
                // A backspace on an empty line has nothing to take back and is ignored, which also
                // keeps pop_back off an empty string.
                if (c == 8 && target.empty()) continue;
                internal::xor_cursor_cell(g_screen.foreground);  // cursor off
                if (c == 8) {
                    target.pop_back();
                    unprint_char();
                } else if (c == 9) {
                    // Pads with spaces to the next multiple of 8 counted in the typed text, not in
                    // the screen column. Three typed characters get 5 spaces, and 8 get 8 more,
                    // because the loop always adds at least one.
                    do {
                        target.push_back(' ');
                        print_char(' ');
                    } while (target.size() % 8 != 0);
                } else {
                    target.push_back(static_cast<char>(c));
                    print_char(static_cast<char>(c));
                }
                internal::xor_cursor_cell(g_screen.foreground);  // cursor on
            }
            // Sleeps only while the line is unfinished, so Enter returns without a 10 ms wait.
            if (!done) backend().sleep_ms(10);
        }
        internal::xor_cursor_cell(g_screen.foreground);
        // Moves to a fresh line, taking up a pending one, after the cursor is removed, then shows
        // the result at once.
        print_string("", 1);
        internal::present_now();
    }
}

namespace internal {

// XOR is its own inverse, so a second call with the same colour undoes the first; the cell is the
// one under the text cursor.
void xor_cursor_cell(int colour) {
    std::uint8_t* p = cell_origin(g_screen.row, g_screen.column);
    const auto c = static_cast<std::uint8_t>(colour);
    for (int y = 0; y < cell; ++y, p += screen_width)
        for (int x = 0; x < cell; ++x) p[x] ^= c;
}

}  // namespace internal

}  // namespace platform
