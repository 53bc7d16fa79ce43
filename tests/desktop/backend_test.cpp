// The window's side of the desktop backend: keys into the ring, the pause,
// the end keys, and the hand-over of finished pictures.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "desktop_backend.h"
#include "runtime.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

using namespace std::chrono_literals;

// Builds the outcome of a plain character key, which should reach the game.
KeyOutcome entry(char c) { return {KeyAction::entry, KeyEntry::character(c)}; }
// A pause outcome carries no entry.
const KeyOutcome pause_key{KeyAction::pause, {}};

// Each test starts the platform with a fresh backend.
class Backend : public ::testing::Test {
protected:
    DesktopBackend backend;
    void SetUp() override { platform::start(backend); }

    // Drains the ring and joins each entry's text, so later checks see only keys pressed after
    // this call.
    std::string ring() {
        std::string out;
        KeyEntry e;
        while (key_ring().pop(e)) out += e.text();
        return out;
    }
    // The game thread's view: held at a step until the pause ends. A step
    // still held when a test fails is let go at its end.
    std::shared_future<void> game_step() {
        // std::async futures block in their destructor until the task ends, so a step left waiting
        // in a pause would hang the test if it were not released.
        steps.push_back(
            std::async(std::launch::async, [this] { backend.wait_while_paused(); }).share());
        return steps.back();
    }
    void TearDown() override {
        // The stop comes first: it releases any step still held in a pause, and only then can
        // clearing the futures wait on them without hanging.
        backend.request_stop();
        steps.clear();
    }

private:
    std::vector<std::shared_future<void>> steps;
};

TEST_F(Backend, OnlyEntriesReachTheKeyRing) {
    EXPECT_EQ(backend.key_pressed(entry('a')), KeyAction::none);
    const KeyOutcome up{KeyAction::entry, KeyEntry::extended(72)};
    EXPECT_EQ(backend.key_pressed(up), KeyAction::none);
    // Actions other than entries come back to the caller and are not queued.
    EXPECT_EQ(backend.key_pressed(KeyOutcome{KeyAction::cycle_display}), KeyAction::cycle_display);
    EXPECT_EQ(backend.key_pressed(KeyOutcome{KeyAction::none}), KeyAction::none);
    // An extended key reads from the ring as two bytes, a NUL and then the code.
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
    // A 50 ms timeout shows the step is really held before the key is pressed.
    EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);
    backend.key_pressed(entry('d'));
    EXPECT_EQ(step.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(backend.paused());
    // The key that ends a pause is consumed; only the next press is queued.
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

// Every kind of key press ends a pause, as the window and the X11 listener
// report it, and the press is taken whole.
struct PressCase {
    const char* what;
    KeySource source;
    int code;
    Modifiers mods;
};

class PauseEndingPress : public Backend, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PauseEndingPress, LetsTheGameGoOnAndLeavesTheRingEmpty) {
    const PressCase& c = GetParam();
    backend.key_pressed(pause_key);
    auto step = game_step();
    // An ASSERT here, because if the step was never held, the press would prove nothing about
    // ending a pause.
    ASSERT_EQ(step.wait_for(50ms), std::future_status::timeout);
    // Every kind of press, Alt+Enter and the lone modifiers included, must report none while it
    // ends a pause.
    EXPECT_EQ(backend.key_pressed(map_key(c.source, c.code, c.mods)), KeyAction::none)
        << c.what << " ending a pause must not switch the display";
    EXPECT_EQ(step.wait_for(5s), std::future_status::ready) << c.what;
    EXPECT_FALSE(backend.paused());
    EXPECT_FALSE(backend.stop_requested());
    EXPECT_EQ(ring(), "") << c.what;
}

constexpr Modifiers no_mods{};
constexpr Modifiers shift_held{true, false, false};
constexpr Modifiers ctrl_held{false, true, false};
constexpr Modifiers alt_held{false, false, true};

INSTANTIATE_TEST_SUITE_P(
    Keys, PauseEndingPress,
    ::testing::Values(
        PressCase{"lone left Shift", KeySource::special, GLUT_KEY_SHIFT_L, shift_held},
        PressCase{"lone right Shift", KeySource::special, GLUT_KEY_SHIFT_R, shift_held},
        PressCase{"lone Ctrl", KeySource::special, GLUT_KEY_CTRL_L, ctrl_held},
        PressCase{"lone Alt", KeySource::special, GLUT_KEY_ALT_L, alt_held},
        PressCase{"lone Super", KeySource::special, GLUT_KEY_SUPER_L, no_mods},
        PressCase{"Alt+Enter", KeySource::character, 13, alt_held},
        PressCase{"Alt+digit", KeySource::character, '1', alt_held},
        PressCase{"letter", KeySource::character, 'd', no_mods},
        PressCase{"cursor key", KeySource::special, GLUT_KEY_UP, no_mods},
        PressCase{"Ctrl+Num Lock", KeySource::special, GLUT_KEY_NUM_LOCK, ctrl_held},
        PressCase{"Pause", KeySource::system, system_pause, no_mods},
        PressCase{"Scroll Lock", KeySource::system, system_scroll_lock, no_mods},
        PressCase{"Caps Lock", KeySource::system, system_other, no_mods}),
    testing_support::NameFromWhat());

TEST_F(Backend, EndKeyInAPauseEndsTheProgram) {
    backend.key_pressed(pause_key);
    auto step = game_step();
    // Alt+F4 still maps to end_program during a pause, and the held step is let go as well.
    EXPECT_EQ(backend.key_pressed(map_key(KeySource::special, GLUT_KEY_F4, alt_held)),
              KeyAction::end_program);
    EXPECT_EQ(step.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(backend.stop_requested());
}

TEST_F(Backend, StopReleasesAPausedGame) {
    backend.key_pressed(pause_key);
    auto step = game_step();
    EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);
    // A stop alone frees the paused step, with no key pressed.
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
    // Setting both the first and last pixel of b checks that the whole buffer is handed over.
    b[screen_width * screen_height - 1] = 2;
    backend.present(a);
    backend.present(b);
    ASSERT_TRUE(backend.newest_picture(seen, number));
    EXPECT_EQ(seen, b);
    // Once taken, a picture is not handed out again until another present.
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
    // Before game_finished is called, the wait gives up after its limit and reports false.
    EXPECT_FALSE(backend.wait_game_finished(20ms));
    // The future's destructor waits for this thread at the end of the test, so it cannot outlive
    // the backend.
    auto done = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(20ms);
        backend.game_finished();
    });
    EXPECT_TRUE(backend.wait_game_finished(5s));
    EXPECT_TRUE(backend.is_game_finished());
}

}  // namespace
}  // namespace platform::desktop
