// The window's side of the desktop backend: keys into the ring, the pause,
// the end keys, and the hand-over of finished pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "desktop_backend.h"
#include "runtime.h"

namespace platform::desktop {
namespace {

using namespace std::chrono_literals;

KeyOutcome entry(char c) { return {KeyAction::entry, KeyEntry::character(c)}; }
const KeyOutcome pause_key{KeyAction::pause, {}};

class Backend : public ::testing::Test {
protected:
    DesktopBackend backend;
    void SetUp() override { platform::start(backend); }

    std::string ring() {
        std::string out;
        KeyEntry e;
        while (key_ring().pop(e)) out += e.text();
        return out;
    }
    // The game thread's view: held at a step until the pause ends.
    std::future<void> game_step() {
        return std::async(std::launch::async, [this] { backend.wait_while_paused(); });
    }
};

TEST_F(Backend, OnlyEntriesReachTheKeyRing) {
    EXPECT_EQ(backend.key_pressed(entry('a')), KeyAction::none);
    const KeyOutcome up{KeyAction::entry, KeyEntry::extended(72)};
    EXPECT_EQ(backend.key_pressed(up), KeyAction::none);
    EXPECT_EQ(backend.key_pressed(KeyOutcome{KeyAction::cycle_display}), KeyAction::cycle_display);
    EXPECT_EQ(backend.key_pressed(KeyOutcome{KeyAction::none}), KeyAction::none);
    EXPECT_EQ(ring(), std::string("a") + std::string(1, '\0') + char(72));
    EXPECT_FALSE(backend.stop_requested());
}

TEST_F(Backend, EndKeyAsksTheGameToStop) {
    EXPECT_EQ(backend.key_pressed(KeyOutcome{KeyAction::end_program}), KeyAction::end_program);
    EXPECT_TRUE(backend.stop_requested());
    EXPECT_EQ(ring(), "");
}

TEST_F(Backend, PauseHoldsTheGameUntilTheNextKeyWhichIsTaken) {
    backend.key_pressed(pause_key);
    EXPECT_TRUE(backend.paused());
    auto step = game_step();
    EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);
    backend.key_pressed(entry('d'));
    EXPECT_EQ(step.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(backend.paused());
    EXPECT_EQ(ring(), "");  // the key that ended the pause
    backend.key_pressed(entry('d'));
    EXPECT_EQ(ring(), "d");
}

TEST_F(Backend, PauseKeyAgainEndsThePause) {
    backend.key_pressed(pause_key);
    auto step = game_step();
    backend.key_pressed(pause_key);
    EXPECT_EQ(step.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(backend.paused());
}

TEST_F(Backend, StopReleasesAPausedGame) {
    backend.key_pressed(pause_key);
    auto step = game_step();
    EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);
    backend.request_stop();
    EXPECT_EQ(step.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(backend.stop_requested());
}

TEST_F(Backend, WindowTakesOnlyTheNewestPicture) {
    Pixels seen{};
    std::uint64_t number = 0;
    EXPECT_FALSE(backend.newest_picture(seen, number));
    Pixels a{}, b{};
    a[0] = 4;
    b[0] = 14;
    b[screen_width * screen_height - 1] = 2;
    backend.present(a);
    backend.present(b);
    ASSERT_TRUE(backend.newest_picture(seen, number));
    EXPECT_EQ(seen, b);
    EXPECT_FALSE(backend.newest_picture(seen, number));
    backend.present(a);
    ASSERT_TRUE(backend.newest_picture(seen, number));
    EXPECT_EQ(seen, a);
}

TEST_F(Backend, FullScreenRequestIsTakenOnce) {
    EXPECT_FALSE(backend.take_full_screen_request());
    backend.request_full_screen();
    EXPECT_TRUE(backend.take_full_screen_request());
    EXPECT_FALSE(backend.take_full_screen_request());
}

TEST_F(Backend, GameEndIsWaitedForWithinTheLimit) {
    EXPECT_FALSE(backend.wait_game_finished(20ms));
    auto done = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(20ms);
        backend.game_finished();
    });
    EXPECT_TRUE(backend.wait_game_finished(5s));
    EXPECT_TRUE(backend.is_game_finished());
}

}  // namespace
}  // namespace platform::desktop
