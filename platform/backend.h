// What the runtime needs from the machine. The desktop build and the
// headless test build each provide one Backend; everything else of the
// platform (screen, font, drawing, key ring, numbers, files) is shared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int screen_width = 320;
constexpr int screen_height = 200;
using Pixels = std::array<std::uint8_t, screen_width * screen_height>;

struct Rgb {
    std::uint8_t r, g, b;
};
using Palette = std::array<Rgb, 256>;

class Backend {
public:
    virtual ~Backend() = default;

    // A finished picture (palette indices, row by row). Called on the game
    // thread by display_frame and by the runtime's own presentation while no
    // frame has been displayed yet or a line is being read.
    virtual void present(const Pixels& pixels) = 0;
    // Called by set_full_screen.
    virtual void request_full_screen() {}
    // Wait until one frame period has passed since the previous call.
    virtual void pace_frame() {}
    // Milliseconds since local midnight.
    virtual double clock_ms_since_midnight() = 0;
    // Give the processor away for about this long (waiting screens).
    virtual void sleep_ms(int ms) = 0;

    // True once the window was closed or an end key pressed: the runtime
    // then ends the program at the game's next platform call.
    virtual bool stop_requested() = 0;
    // Blocks while the game is paused (pause key).
    virtual void wait_while_paused() {}

    // Sounds. Handles are positive; 0 means none.
    virtual std::int32_t sound_open(std::string_view file) = 0;
    virtual void sound_play(std::int32_t handle) = 0;
    virtual void sound_loop(std::int32_t handle) = 0;
    virtual void sound_stop(std::int32_t handle) = 0;
    virtual void sound_play_file(std::string_view file) = 0;
    virtual void sound_stop_all() = 0;

    // The yes/no runtime error box; true = go on.
    virtual bool ask_continue(const std::string& title, const std::string& text) = 0;
};

}  // namespace platform
