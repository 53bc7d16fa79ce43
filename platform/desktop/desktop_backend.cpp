/*
 * Carries state between the game thread and the window side. present stores each frame under
 * picture_mutex_ with a rising number, which newest_picture compares against the caller's last
 * one. key_pressed and request_stop change paused_ and stop_ under pause_mutex_ and wake a game
 * thread blocked in wait_while_paused. game_finished wakes wait_game_finished the same way.
 */
#include "desktop_backend.h"

#include <ctime>
#include <thread>

#include "dialog.h"
#include "runtime.h"

namespace platform::desktop {

void DesktopBackend::present(const Pixels& pixels) {
    std::lock_guard lock(picture_mutex_);
    picture_ = pixels;
    ++picture_number_;
}

// Before any present both numbers are 0, so a caller starting with seen at 0 gets false until the
// first picture.
bool DesktopBackend::newest_picture(Pixels& out, std::uint64_t& seen) {
    std::lock_guard lock(picture_mutex_);
    if (picture_number_ == seen) return false;
    out = picture_;
    seen = picture_number_;
    return true;
}

// Steps the deadline from the last one, not from now, so small overruns are made up. With a 10 ms
// period, the last frame at 0 and now at 13, the frame is booked at 10 and the next is due at 20.
void DesktopBackend::pace_frame() {
    using clock = std::chrono::steady_clock;
    const auto due = last_frame_ + frame_period;
    const auto now = clock::now();
    if (now < due) {
        std::this_thread::sleep_until(due);
        last_frame_ = due;
    } else if (now - due > frame_period) {
        last_frame_ = now;  // far behind (a pause, a slow frame): no catching up
    } else {
        last_frame_ = due;
    }
}

double DesktopBackend::clock_ms_since_midnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // to_time_t drops the fraction, so the milliseconds come from the raw count. For example,
    // 13:05:07.250 gives 47107000 + 250.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 +
           static_cast<double>(ms);
}

void DesktopBackend::sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void DesktopBackend::wait_while_paused() {
    // Called before every key read: the common case takes no lock.
    if (!paused_.load(std::memory_order_acquire)) return;
    std::unique_lock lock(pause_mutex_);
    pause_changed_.wait(lock, [this] { return !paused_ || stop_.load(); });
}

bool DesktopBackend::paused() { return paused_.load(); }

bool DesktopBackend::ask_continue(const std::string& title, const std::string& text) {
    return ask_continue_box(title, text, &stop_);
}

KeyAction DesktopBackend::key_pressed(const KeyOutcome& key) {
    // The end keys act even in a pause (the stop releases it).
    if (key.action == KeyAction::end_program) {
        request_stop();
        return KeyAction::end_program;
    }
    {
        std::lock_guard lock(pause_mutex_);
        if (!paused_) {
            if (key.action == KeyAction::pause) {
                paused_ = true;
                return KeyAction::none;
            }
            if (key.action == KeyAction::entry) key_ring().push(key.entry);
            return key.action == KeyAction::cycle_display ? KeyAction::cycle_display
                                                          : KeyAction::none;
        }
        // Any press ends a pause, a lone modifier too, and is taken whole:
        // nothing reaches the ring and Alt+Enter does not switch the display.
        paused_ = false;
    }
    pause_changed_.notify_all();
    return KeyAction::none;
}

void DesktopBackend::request_stop() {
    {
        // stop_ is set under the lock so a waiter cannot test its predicate, miss the store and
        // then sleep past the notify.
        std::lock_guard lock(pause_mutex_);
        stop_ = true;
    }
    pause_changed_.notify_all();
}

void DesktopBackend::game_finished() {
    {
        std::lock_guard lock(finish_mutex_);
        finished_ = true;
    }
    finish_changed_.notify_all();
}

bool DesktopBackend::wait_game_finished(std::chrono::milliseconds limit) {
    std::unique_lock lock(finish_mutex_);
    // Returns the predicate's value, so a finish that lands as the time runs out still gives true.
    return finish_changed_.wait_for(lock, limit, [this] { return finished_.load(); });
}

}  // namespace platform::desktop
