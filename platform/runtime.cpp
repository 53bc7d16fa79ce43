// Not built yet: placeholder bodies so the tree links.
#include "internal.h"
#include "platform.h"
#include "runtime.h"

namespace platform {
namespace {
Backend* g_backend = nullptr;
KeyRing g_keys;
}
void start(Backend& b) { g_backend = &b; }
Backend& backend() { return *g_backend; }
KeyRing& key_ring() { return g_keys; }
void raise_error(int, std::string_view, std::source_location) {}
void checkpoint() {}
void set_full_screen() {}
void display_frame() {}
[[noreturn]] void end_program() { throw ProgramEnd{0}; }
std::string read_key() { return {}; }
bool strings_equal(std::string_view a, std::string_view b) { return a == b; }
std::int32_t open_sound(std::string_view) { return 0; }
void play_sound(std::int32_t) {}
void loop_sound(std::int32_t) {}
void stop_sound(std::int32_t) {}
void play_sound_file(std::string_view) {}
float random_number() { return 0; }
void seed_random(double) {}
float timer_seconds() { return 0; }
double floor_value(double x) { return x; }
std::string number_to_string(float) { return " 0"; }
ByteRegion make_byte_region(void* p, std::size_t n) { return {p, n}; }
bool open_file(std::string_view, int, where) { return false; }
bool file_read_at(int, double, ByteRegion, where) { return false; }
bool file_write_at(int, double, ByteRegion, where) { return false; }
bool close_file(int, where) { return false; }
std::uint32_t random_state() { return 0; }
void set_random_state(std::uint32_t) {}
void abandon_files() {}
namespace internal {
void present_now() {}
void self_present_tick() {}
void begin_line_input() {}
void end_line_input() {}
void reset_keys() {}
void reset_numbers() {}
void reset_files() {}
}
}  // namespace platform
