// The runtime's control side: start-up, stopping and pausing, the error box,
// presentation of the virtual screen, key reading and sound forwarding.
#include <errno.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "internal.h"
#include "platform.h"
#include "runtime.h"

namespace platform {
namespace {

Backend* g_backend = nullptr;
KeyRing g_keys;

// Presentation. The runtime presents by itself until the first display_frame,
// and again while a line is typed.
constexpr double self_present_period_ms = 33;
bool g_display_frame_called = false;
bool g_self_presenting = true;
bool g_presented_in_mode = false;
double g_last_present_ms = 0;

// A frame's key loop reads the ring 8000 times; more reads than that with no
// frame and no key in between mean a waiting screen, which then sleeps a
// little before each empty read instead of spinning.
constexpr int busy_reads_before_sleep = 8000;
// Short enough that a key in the menu feels instant, long enough that the
// menu costs next to nothing.
constexpr int waiting_read_sleep_ms = 4;
int g_reads_since_frame = 0;

// Handles given out by open_sound; anything else is ignored.
std::vector<std::int32_t> g_sound_handles;

bool known_sound(std::int32_t handle) {
    if (handle <= 0) return false;
    for (std::int32_t h : g_sound_handles)
        if (h == handle) return true;
    return false;
}

std::string read_program_name() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return program_invocation_short_name;
    const std::string full(path, static_cast<std::size_t>(n));
    const std::size_t slash = full.rfind('/');
    std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    return base.empty() ? std::string(program_invocation_short_name) : base;
}

// The program's file name for the error box, read once before main: the
// file may be replaced or removed while the game runs, and the link then
// reads "moorkeep (deleted)".
const std::string g_program_name = read_program_name();

}  // namespace

void start(Backend& b) {
    g_backend = &b;
    internal::reset_screen();
    internal::reset_keys();
    internal::reset_numbers();
    internal::reset_files();
    g_display_frame_called = false;
    g_self_presenting = true;
    g_presented_in_mode = false;
    g_last_present_ms = 0;
    g_sound_handles.clear();
}

Backend& backend() { return *g_backend; }

KeyRing& key_ring() { return g_keys; }

// ---- Stopping, pausing, the end -----------------------------------------------

void checkpoint() {
    if (backend().stop_requested()) {
        backend().sound_stop_all();
        abandon_files();
        throw ProgramEnd{0};
    }
    backend().wait_while_paused();
}

[[noreturn]] void end_program() {
    backend().sound_stop_all();
    for (int n = 1; n <= 255; ++n) close_file(n);
    throw ProgramEnd{0};
}

void raise_error(RuntimeError error, where at) {
    const std::string title =
        "Unhandled Error #" + std::to_string(error.number) + " - " + g_program_name;
    const std::string text = "Line " + std::to_string(at.line()) + " in main module\n" +
                             std::string(error.message) + "\n\nContinue?";
    if (backend().ask_continue(title, text)) return;
    // Ending here may interrupt a save half-way: the old file is kept whole
    // rather than committing part of the new one.
    backend().sound_stop_all();
    abandon_files();
    throw ProgramEnd{0};
}

// ---- Presentation ---------------------------------------------------------------

void set_full_screen() { backend().request_full_screen(); }

void display_frame() {
    checkpoint();
    g_display_frame_called = true;
    g_self_presenting = false;
    g_reads_since_frame = 0;
    backend().pace_frame();
    checkpoint();
    backend().present(screen_pixels());
}

namespace internal {

void present_now() {
    g_last_present_ms = backend().clock_ms_since_midnight();
    g_presented_in_mode = true;
    backend().present(screen_pixels());
}

void self_present_tick() {
    if (!g_self_presenting) return;
    if (g_presented_in_mode) {
        const double elapsed = backend().clock_ms_since_midnight() - g_last_present_ms;
        // A clock that went back (midnight) counts as time passed.
        if (elapsed >= 0 && elapsed < self_present_period_ms) return;
    }
    present_now();
}

void begin_line_input() {
    g_self_presenting = true;
    g_presented_in_mode = false;
}

void end_line_input() {
    g_self_presenting = !g_display_frame_called;
    g_presented_in_mode = false;
}

void reset_keys() {
    g_keys.clear();
    g_reads_since_frame = 0;
}

}  // namespace internal

// ---- Keys -------------------------------------------------------------------------

std::string read_key() {
    checkpoint();
    if (g_self_presenting) internal::self_present_tick();
    KeyEntry entry;
    if (!g_keys.pop(entry)) {
        if (g_reads_since_frame < busy_reads_before_sleep) {
            ++g_reads_since_frame;
            return {};
        }
        backend().sleep_ms(waiting_read_sleep_ms);
        if (!g_keys.pop(entry)) return {};
    }
    g_reads_since_frame = 0;
    return entry.text();
}

// ---- Sound --------------------------------------------------------------------------

std::int32_t open_sound(std::string_view file) {
    checkpoint();
    internal::self_present_tick();
    const std::int32_t handle = backend().sound_open(file);
    if (handle <= 0) return 0;
    if (!known_sound(handle)) g_sound_handles.push_back(handle);
    return handle;
}

void play_sound(std::int32_t handle) {
    if (known_sound(handle)) backend().sound_play(handle);
}

void loop_sound(std::int32_t handle) {
    if (known_sound(handle)) backend().sound_loop(handle);
}

void stop_sound(std::int32_t handle) {
    if (known_sound(handle)) backend().sound_stop(handle);
}

void play_sound_file(std::string_view file) { backend().sound_play_file(file); }

}  // namespace platform
