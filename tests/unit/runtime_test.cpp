// Start-up, presentation, stopping and pausing, the program end, the error
// box and the sound handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "headless.h"
#include "internal.h"
#include "platform.h"
#include "runtime.h"

namespace {

using platform::SoundEvent;

// Counts each pause check instead of blocking, so a test can see how many calls consulted the
// pause state.
struct PausingBackend : platform::HeadlessBackend {
    int pause_waits = 0;
    void wait_while_paused() override { ++pause_waits; }
};

class RuntimeTest : public ::testing::Test {
protected:
    PausingBackend backend;
    void SetUp() override { platform::start(backend); }

    // Returns true only when step throws ProgramEnd, and then also expects exit code 0. Any other
    // exception propagates out of the test.
    bool ends_program(const std::function<void()>& step) {
        try {
            step();
        } catch (const platform::ProgramEnd& end) {
            EXPECT_EQ(end.exit_code, 0);
            return true;
        }
        return false;
    }
    // Counts the stop_all events the backend has recorded since the last clear.
    int stop_all_count() const {
        int n = 0;
        for (const auto& e : backend.sounds) n += e.kind == SoundEvent::stop_all;
        return n;
    }
};

// ---- Presentation ----------------------------------------------------------------

TEST_F(RuntimeTest, PresentsByItselfAboutThirtyTimesASecondUntilTheFirstFrame) {
    EXPECT_EQ(backend.presents, 0);  // nothing before the first call that ticks
    struct Step {
        double advance_ms;
        int presents;
    };
    // In order: the first read presents at once; 0 ms and 32 ms since that picture present
    // nothing; the 33rd ms presents; 20 ms more does not; 13 more, 33 in all, does. The final step
    // moves the clock backwards, and that counts as time having passed, so it also presents.
    const Step steps[] = {
        {0, 1},                            // the first read presents at once
        {0, 1},  {32, 1}, {1, 2},          // 33 ms after the last picture
        {20, 2}, {13, 3}, {-43200000, 4},  // the clock went back past midnight: time has passed
    };
    for (const auto& s : steps) {
        backend.clock_ms += s.advance_ms;
        platform::read_key();
        EXPECT_EQ(backend.presents, s.presents) << "at " << backend.clock_ms;
    }
    // open_sound ticks the same timer as read_key, so 40 ms later it presents as well. None of
    // this counts as a displayed frame.
    backend.clock_ms += 40;
    platform::open_sound("fuse.ogg");
    EXPECT_EQ(backend.presents, 5);
    EXPECT_EQ(backend.frames_displayed, 0);
}

TEST_F(RuntimeTest, FirstDisplayFrameEndsSelfPresentingForGood) {
    platform::read_key();
    ASSERT_EQ(backend.presents, 1);
    platform::display_frame();
    EXPECT_EQ(backend.presents, 2);
    EXPECT_EQ(backend.frames_displayed, 1);
    // Once a frame has been displayed, read_key and open_sound never present again, even 100 ms
    // apart. Only display_frame does.
    for (int i = 0; i < 20; ++i) {
        backend.clock_ms += 100;
        platform::read_key();
        platform::open_sound("house.ogg");
    }
    EXPECT_EQ(backend.presents, 2);
    platform::display_frame();
    EXPECT_EQ(backend.presents, 3);
}

TEST_F(RuntimeTest, DisplayFramePacesBeforeItPresents) {
    std::vector<std::string> order;
    // The pacing hook fires before the present hook on every call; its int argument is ignored
    // here.
    backend.on_display = [&](int) { order.push_back("pace"); };
    backend.on_present = [&](const platform::Pixels&) { order.push_back("present"); };
    platform::display_frame();
    platform::display_frame();
    EXPECT_EQ(order, (std::vector<std::string>{"pace", "present", "pace", "present"}));
}

TEST_F(RuntimeTest, LineInputPresentsWhileItWaitsThenGoesBackToFrames) {
    platform::display_frame();
    const int after_frame = backend.presents;
    // Line input turns self-presenting back on even after a frame: the first read presents at once
    // and the next one 33 ms later. Ending line input returns to frame-only presenting, so a read
    // 100 ms later presents nothing.
    platform::internal::begin_line_input();
    platform::read_key();
    EXPECT_EQ(backend.presents, after_frame + 1);
    backend.clock_ms += 33;
    platform::read_key();
    EXPECT_EQ(backend.presents, after_frame + 2);
    platform::internal::end_line_input();
    backend.clock_ms += 100;
    platform::read_key();
    EXPECT_EQ(backend.presents, after_frame + 2);
}

TEST_F(RuntimeTest, LineInputBeforeTheFirstFrameKeepsSelfPresenting) {
    // Starting and ending line input before any frame leaves self-presenting on.
    platform::internal::begin_line_input();
    platform::internal::end_line_input();
    const int before = backend.presents;
    backend.clock_ms += 100;
    platform::read_key();
    EXPECT_EQ(backend.presents, before + 1);
}

TEST_F(RuntimeTest, StartGoesBackToSelfPresenting) {
    platform::display_frame();
    // start undoes the frame that was shown, so the next read presents by itself again.
    platform::start(backend);
    const int before = backend.presents;
    platform::read_key();
    EXPECT_EQ(backend.presents, before + 1);
}

TEST_F(RuntimeTest, FullScreenIsAskedOfTheBackend) {
    platform::set_full_screen();
    EXPECT_EQ(backend.full_screen_requests, 1);
}

// ---- Stopping, pausing, the end ---------------------------------------------------

TEST_F(RuntimeTest, StopRequestEndsTheProgramAtTheNextCall) {
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"read_key", [] { platform::read_key(); }},
        {"open_sound", [] { platform::open_sound("fuse.ogg"); }},
        {"display_frame", [] { platform::display_frame(); }},
        {"checkpoint", [] { platform::checkpoint(); }},
    };
    // Each call gets a fresh start and is first made once with stop off, so any first presentation
    // has already happened. With stop on, the same call must then throw ProgramEnd, send exactly
    // one stop_all and present nothing.
    for (const auto& [name, call] : calls) {
        platform::start(backend);
        backend.stop = false;
        backend.sounds.clear();
        call();
        backend.stop = true;
        const int presents = backend.presents;
        EXPECT_TRUE(ends_program(call)) << name;
        EXPECT_EQ(stop_all_count(), 1) << name;
        EXPECT_EQ(backend.presents, presents) << name;
    }
}

TEST_F(RuntimeTest, StopDuringFramePacingEndsBeforeThePicture) {
    // Setting stop inside pacing shows the check falls between pacing and the picture. The pacing
    // still counts as a displayed frame, but nothing is presented.
    backend.on_display = [&](int) { backend.stop = true; };
    EXPECT_TRUE(ends_program([] { platform::display_frame(); }));
    EXPECT_EQ(backend.frames_displayed, 1);
    EXPECT_EQ(backend.presents, 0);
}

TEST_F(RuntimeTest, CheckpointWaitsWhilePaused) {
    // checkpoint and read_key each consult the pause state once, which gives two waits.
    platform::checkpoint();
    platform::read_key();
    EXPECT_EQ(backend.pause_waits, 2);
}

TEST_F(RuntimeTest, EndProgramStopsTheSoundsAndRunProgramGivesExitCodeZero) {
    // run_program catches the ProgramEnd thrown by end_program and returns its exit code.
    // end_program also stops every sound once.
    const int code = platform::run_program([] {
        platform::read_key();
        platform::end_program();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stop_all_count(), 1);
}

// ---- The error box -------------------------------------------------------------------

TEST_F(RuntimeTest, ErrorBoxNamesTheErrorTheProgramAndTheLine) {
    // Captures this line's source location so that the box text can name its line number.
    const auto at = platform::where::current();
    platform::raise_error(platform::errors::path_file_access, at);
    ASSERT_EQ(backend.error_boxes.size(), 1u);
    EXPECT_EQ(backend.error_boxes[0].title, "Unhandled Error #75 - unit_tests");
    EXPECT_EQ(backend.error_boxes[0].text,
              "Line " + std::to_string(at.line()) +
                  " in main module\nPath/File access error\n\nContinue?");
    // The default answer continues, and continuing leaves the sounds alone.
    EXPECT_TRUE(backend.sounds.empty());
}

TEST_F(RuntimeTest, ErrorBoxNoEndsTheProgram) {
    backend.error_answer = false;
    // Without a location argument, answering No ends the program with code 0 and stops all sounds
    // once.
    EXPECT_TRUE(
        ends_program([] { platform::raise_error(platform::errors::illegal_function_call); }));
    EXPECT_EQ(backend.error_boxes.size(), 1u);
    EXPECT_EQ(stop_all_count(), 1);
}

// ---- Sounds ---------------------------------------------------------------------------

TEST_F(RuntimeTest, SoundCallsReachTheBackendOnlyForHandlesItGave) {
    const std::int32_t fuse = platform::open_sound("fuse.ogg");
    ASSERT_GT(fuse, 0);
    backend.sounds.clear();
    // Zero, a negative handle and one never issued are all dropped before reaching the backend.
    for (std::int32_t h : {0, -1, fuse + 100}) {
        platform::play_sound(h);
        platform::loop_sound(h);
        platform::stop_sound(h);
    }
    EXPECT_TRUE(backend.sounds.empty());
    platform::play_sound(fuse);
    platform::loop_sound(fuse);
    platform::stop_sound(fuse);
    // Playing a file needs no handle and passes the file name straight through.
    platform::play_sound_file("exp.ogg");
    ASSERT_EQ(backend.sounds.size(), 4u);
    EXPECT_EQ(backend.sounds[0].kind, SoundEvent::play);
    EXPECT_EQ(backend.sounds[1].kind, SoundEvent::loop);
    EXPECT_EQ(backend.sounds[2].kind, SoundEvent::stop);
    EXPECT_EQ(backend.sounds[3].kind, SoundEvent::play_file);
    EXPECT_EQ(backend.sounds[3].file, "exp.ogg");
}

TEST_F(RuntimeTest, NoSoundOutputGivesHandleZero) {
    backend.sounds_available = false;
    // With no sound output, open_sound returns 0, the same handle the play, loop and stop calls
    // above ignore.
    EXPECT_EQ(platform::open_sound("fuse.ogg"), 0);
}

}  // namespace
