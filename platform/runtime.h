// The runtime's own side of the seam: starting it on a backend, the key ring
// that the backend fills, the runtime error, and read access for tests and
// for presentation. The game never includes this header.
#pragma once

#include <string>
#include <string_view>

#include "backend.h"
#include "keys.h"
#include "platform.h"

namespace platform {

// Thrown by end_program, and by any platform call once the backend asks to
// stop. The thread that runs the game catches it at the top.
struct ProgramEnd {
    int exit_code = 0;
};

// Resets every piece of runtime state (screen, colours, cursors, key ring,
// random state 327680, open files, presentation mode) and installs the
// backend. Call once before the game starts; tests call it per case.
void start(Backend& backend);
Backend& backend();

// The key ring; the backend's input side pushes, read_key pops.
KeyRing& key_ring();

// Runs fn (the game) and returns the exit code once it ends the program.
template <class Fn>
int run_program(Fn&& fn) {
    try {
        fn();
    } catch (const ProgramEnd& end) {
        return end.exit_code;
    }
    return 0;
}

// A runtime error: its number and its message in the error box.
struct RuntimeError {
    int number;
    std::string_view message;
};

// Every runtime error the platform raises.
namespace errors {
inline constexpr RuntimeError illegal_function_call{5, "Illegal function call"};
inline constexpr RuntimeError bad_file_number{52, "Bad file name or number"};
inline constexpr RuntimeError file_not_found{53, "File not found"};
inline constexpr RuntimeError file_already_open{55, "File already open"};
inline constexpr RuntimeError bad_record_number{63, "Bad record number"};
inline constexpr RuntimeError device_unavailable{68, "Device unavailable"};
inline constexpr RuntimeError permission_denied{70, "Permission denied"};
inline constexpr RuntimeError path_file_access{75, "Path/File access error"};
inline constexpr RuntimeError path_not_found{76, "Path not found"};
}  // namespace errors

// Reports the error through the backend's error box. Returns when the
// player goes on; ends the program (throws ProgramEnd) otherwise.
void raise_error(RuntimeError error, where at = where::current());

// Throws ProgramEnd when the backend asks to stop; waits while paused.
void checkpoint();

// The virtual screen as drawn so far, and the fixed palette.
const Pixels& screen_pixels();
std::uint8_t pixel(int x, int y);  // 0 for points off the screen
const Palette& palette();

// Text cursor state (row, column from 1) for tests.
int text_row();
int text_column();
bool text_newline_pending();
int last_drawing_colour();
double graphics_cursor_x();
double graphics_cursor_y();
int foreground_colour();
int background_colour();

// Random generator state (24 bits), for tests.
std::uint32_t random_state();
void set_random_state(std::uint32_t s);

// Closes every open file without committing writes that were never closed
// (a program stopped mid-save keeps its old file).
void abandon_files();

}  // namespace platform
