// The runtime's machine on a Linux desktop: the picture handed to the
// window thread, frame pacing, the stop flag and the pause, sounds through
// OpenAL and the error box through zenity.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio.h"
#include "backend.h"
#include "key_map.h"
#include "program_end.h"

namespace platform::desktop {

// One frame of the game: 100 frames a second.
constexpr std::chrono::milliseconds frame_period{10};

class DesktopBackend : public Backend, public GameStop {
public:
    // ---- The game thread's side -------------------------------------------
    void present(const Pixels& pixels) override;
    void request_full_screen() override { full_screen_request_ = true; }
    void pace_frame() override;
    double clock_ms_since_midnight() override;
    void sleep_ms(int ms) override;
    bool stop_requested() override { return stop_.load(); }
    void wait_while_paused() override;

    std::int32_t sound_open(std::string_view file) override { return sound_.open(file); }
    void sound_play(std::int32_t handle) override { sound_.play(handle); }
    void sound_loop(std::int32_t handle) override { sound_.loop(handle); }
    void sound_stop(std::int32_t handle) override { sound_.stop(handle); }
    void sound_play_file(std::string_view file) override { sound_.play_file(file); }
    void sound_stop_all() override { sound_.stop_all(); }

    bool ask_continue(const std::string& title, const std::string& text) override;

    // ---- The window's side ------------------------------------------------
    // A key press, already mapped (action none for a key that gives nothing,
    // such as a lone modifier). Returns the action for the window to carry
    // out (cycle_display, end_program) or none. Called on the window thread
    // or the X11 listener (the keys freeglut does not report).
    KeyAction key_pressed(const KeyOutcome& key);
    void request_stop() override;
    bool paused();
    bool take_full_screen_request() { return full_screen_request_.exchange(false); }
    // Copies the newest picture into out if it is newer than `seen`.
    bool newest_picture(Pixels& out, std::uint64_t& seen);

    // ---- Program end ------------------------------------------------------
    void game_finished() override;
    bool is_game_finished() { return finished_.load(); }
    // True once the game thread has finished, false after the time is up.
    bool wait_game_finished(std::chrono::milliseconds limit) override;

private:
    SoundEngine sound_;

    std::mutex picture_mutex_;
    Pixels picture_{};
    std::uint64_t picture_number_ = 0;

    std::atomic<bool> full_screen_request_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};

    std::mutex pause_mutex_;
    std::condition_variable pause_changed_;
    std::atomic<bool> paused_{false};  // changed under pause_mutex_

    std::mutex finish_mutex_;
    std::condition_variable finish_changed_;

    std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace platform::desktop
