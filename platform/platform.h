// The seam: every operation the game may call on the runtime.
// The game includes this header and nothing else of the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The line of the game's call, for the runtime error box. (Our own small
// stand-in for std::source_location, which not every compiler here has.)
struct where {
    unsigned line_number = 0;
    static constexpr where current(unsigned line = __builtin_LINE()) { return where{line}; }
    constexpr unsigned line() const { return line_number; }
};

// ---- Screen, text and drawing -------------------------------------------
// Colours are rounded to the nearest integer (ties to even); a colour
// outside 0..255 is runtime error 5. Coordinates are rounded by the
// drawing rules themselves.
void set_screen_mode();  // 320 x 200, 256 colours
void set_full_screen();  // stretched, not smoothed
void set_colour(double foreground, where at = where::current());
void set_colour(double foreground, double background, where at = where::current());
void clear_screen();
void print_wrap_check(std::string_view item);
void print_string(std::string_view item, int line_end);  // line_end 0 or 1
void set_text_cursor(int row, int column);
void display_frame();
void plot_point(double x, double y, double colour, where at = where::current());
void draw_line(double x1, double y1, double x2, double y2, double colour,
               where at = where::current());
void draw_circle(double cx, double cy, double radius, double colour, where at = where::current());
void draw_pen_path(std::string_view path, where at = where::current());

// ---- Keyboard --------------------------------------------------------------
std::string read_key();  // never waits; "" when the ring is empty
// Same length, same bytes. Inline: the key loop makes 88,000 of these a frame.
inline bool strings_equal(std::string_view a, std::string_view b) { return a == b; }
void read_text_line(std::string& target);

// ---- Sound -----------------------------------------------------------------
std::int32_t open_sound(std::string_view file);  // 0 when it cannot be had
void play_sound(std::int32_t handle);
void loop_sound(std::int32_t handle);
void stop_sound(std::int32_t handle);
void play_sound_file(std::string_view file);

// ---- Numbers and time ------------------------------------------------------
float random_number();  // 0 <= r < 1
void seed_random(double value);
float timer_seconds();  // seconds since local midnight, 1/18.2 s steps
double floor_value(double x);
std::string number_to_string(float x);

// ---- Binary files ----------------------------------------------------------
// Failures raise the runtime error (error box); the return value tells the
// caller whether the operation took effect.
struct ByteRegion {
    void* data;
    std::size_t size;
};
ByteRegion make_byte_region(void* storage, std::size_t length);
bool open_file(std::string_view name, int file_number, where at = where::current());
bool file_read_at(int file_number, double position, ByteRegion region, where at = where::current());
bool file_write_at(int file_number, double position, ByteRegion region,
                   where at = where::current());
bool close_file(int file_number, where at = where::current());

// ---- Program end -----------------------------------------------------------
[[noreturn]] void end_program();

}  // namespace platform
