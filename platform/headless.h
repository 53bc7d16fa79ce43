// The headless backend: the same runtime with the machine replaced by a
// script. Keys are pushed by the test, the clock is fixed, sounds and error
// boxes are recorded, and each presented frame can be inspected.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend.h"

namespace platform {

struct SoundEvent {
    enum Kind { open, play, loop, stop, play_file, stop_all } kind;
    std::string file;     // open, play_file
    std::int32_t handle;  // handle given (open) or passed
    int frame;            // frames presented by display_frame so far
};

struct ErrorBoxCall {
    std::string title;
    std::string text;
};

class HeadlessBackend : public Backend {
public:
    // Called at every display_frame, before its picture is presented, with
    // the number of display_frame calls so far (1 for the first). The
    // virtual screen then holds the finished picture of the frame before.
    std::function<void(int frame)> on_display;
    // Called after every present (display_frame or the runtime's own).
    std::function<void(const Pixels&)> on_present;

    double clock_ms = 12 * 3600 * 1000.0;  // noon
    bool sounds_available = true;          // open_sound gives 0 when false
    bool error_answer = true;              // the scripted error-box answer
    bool stop = false;                     // set to end the program

    std::vector<SoundEvent> sounds;
    std::vector<ErrorBoxCall> error_boxes;
    Pixels last_presented{};
    int presents = 0;
    int full_screen_requests = 0;
    int frames_displayed = 0;  // display_frame calls so far

    void present(const Pixels& pixels) override;
    void request_full_screen() override { ++full_screen_requests; }
    void pace_frame() override;
    double clock_ms_since_midnight() override { return clock_ms; }
    void sleep_ms(int ms) override { clock_ms += ms; }
    bool stop_requested() override { return stop; }

    std::int32_t sound_open(std::string_view file) override;
    void sound_play(std::int32_t handle) override;
    void sound_loop(std::int32_t handle) override;
    void sound_stop(std::int32_t handle) override;
    void sound_play_file(std::string_view file) override;
    void sound_stop_all() override;

    bool ask_continue(const std::string& title, const std::string& text) override;

    // Sounds played by name (play_sound_file), in order.
    std::vector<std::string> files_played() const;

private:
    std::int32_t next_handle_ = 1;
    void record(SoundEvent::Kind kind, std::string_view file, std::int32_t handle);
};

}  // namespace platform
