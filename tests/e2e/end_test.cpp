// The program's end where something holds a library, a sound server or a
// standard stream, or takes the window or the X server away early: the
// program ends with its code within a bound of the end being decided, and
// never dies of a signal. The real program under Xvfb, as in e2e_test.cpp.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "live_game.h"
#include "support/case_names.h"
#include "x11_window.h"

namespace {

using namespace e2e;
using std::chrono::milliseconds;

// The bound the program keeps from the end being decided to its end, with
// room for a busy machine to take a process of some twenty threads down
// (see lost_display_end).
constexpr milliseconds end_limit{1000};

milliseconds since(clock_type::time_point t) {
    return std::chrono::duration_cast<milliseconds>(clock_type::now() - t);
}

class EndOfTheProgram : public LiveGame {
protected:
    // Closes the window and gives the time the program took to end after
    // it, or nothing when it had not ended in 5 s (it is then killed). The
    // time runs from the close being in the server's hands (the helper's
    // connection synced): its own start and search on a busy machine are
    // not the program's.
    std::optional<milliseconds> close_and_time() {
        if (!close_window()) return std::nullopt;
        const auto closed = clock_type::now();
        const auto code = game.wait_exit(5s);
        const milliseconds took = since(closed);
        if (!code) {
            game.kill_now();
            return std::nullopt;
        }
        return took;
    }
    // The game started on an output into `fifo`, the FIFO's reader stopped
    // once the title shows, "1", then the window closed: the time the
    // program took to end after the close, or nothing.
    std::optional<milliseconds> stalled_output_end(const fs::path& fifo) {
        Process reader = Process::start({"cat", fifo.string()}, "", "/dev/null");
        EXPECT_NE(reader.pid, 0);
        if (!reader.pid) return std::nullopt;
        launch_game(
            {.set = sound_env("[general]\ndrivers=wave\n[wave]\nfile=" + fifo.string() + "\n")});
        if (!wait_for_title()) {
            ADD_FAILURE() << "the title screen never showed\n" << log();
            reader.kill_now();
            return std::nullopt;
        }

        ::kill(reader.pid, SIGSTOP);
        // The FIFO full: the mixer is stuck in its write. (This test holds a
        // reader of its own too, which never reads.)
        const int watch = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(watch, 0);
        const int capacity = ::fcntl(watch, F_GETPIPE_SZ);
        int queued = 0;
        const auto deadline = clock_type::now() + 10s;
        while (clock_type::now() < deadline && ::ioctl(watch, FIONREAD, &queued) == 0 &&
               queued < capacity)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(queued, capacity) << "the output never stalled";

        start_new_game();  // "1": the game's sounds go to the stalled output
        const auto took = close_and_time();
        ::kill(reader.pid, SIGCONT);
        reader.kill_now();
        ::close(watch);
        return took;
    }

    std::vector<std::string> sound_env(const std::string& conf_text) {
        const fs::path conf = dir / "al.conf";
        std::ofstream(conf) << conf_text;
        return {"ALSOFT_CONF=" + conf.string()};
    }
};

// ---- A sound output that stops taking samples -------------------------------------

// OpenAL's wave writer into a FIFO whose reader is stopped: its mixer
// thread blocks in its write, and taking the output down would wait for it
// for ever. As in LostDisplay, a run that a busy machine was too slow to
// take down is made again, at most twice.
TEST_F(EndOfTheProgram, AStalledOutputDoesNotHoldTheEnd) {
    const fs::path fifo = dir / "output.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::optional<milliseconds> took;
    for (int attempt = 0; attempt < 3 && !(took && *took < end_limit); ++attempt) {
        took = stalled_output_end(fifo);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(took.has_value()) << "still running 5 s after the window closed\n" << log();
    EXPECT_LT(*took, end_limit) << "three times";
    EXPECT_EQ(*game.exit_code, 0) << log();
    RecordProperty("ms_to_end", static_cast<int>(took->count()));
}
// ---- A sound output that is slow to open ----------------------------------------

// The opening of the output held about 1 s (a preloaded shim around
// alcOpenDevice), and the window closed around the moment the real opening
// runs: the end must never be inside OpenAL's teardown while the opener is
// inside OpenAL. Six runs, the close from 100 ms before that moment to
// 10 ms after it.
TEST_F(EndOfTheProgram, AWindowClosedWhileTheOutputOpensEndsWithCodeZero) {
    const auto env_base = sound_env("[general]\ndrivers=wave\n[wave]\nfile=/dev/null\n");
    constexpr int delay_ms = 1000;
    const DisplayHold hold(display);  // no server reset between the runs
    ASSERT_TRUE(hold.held());
    for (const int offset_ms : {-100, -20, -5, 0, 3, 10}) {
        SCOPED_TRACE("closed " + std::to_string(offset_ms) + " ms from the opening");
        const fs::path mark = dir / ("opening-" + std::to_string(offset_ms));
        std::vector<std::string> env = env_base;
        env.insert(env.end(), {std::string("LD_PRELOAD=") + MOORKEEP_SLOW_OUTPUT,
                               "MOORKEEP_OPEN_DELAY_MS=" + std::to_string(delay_ms),
                               "MOORKEEP_OPEN_MARK=" + mark.string()});
        fs::remove(dir / "game.log");
        launch_game({.set = env});
        auto deadline = clock_type::now() + 10s;
        while (!fs::exists(mark) && game.running() && clock_type::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(fs::exists(mark)) << "the shim was not used\n" << log();
        const auto due = clock_type::now() + milliseconds(delay_ms + offset_ms);
        std::this_thread::sleep_until(due);
        deadline = clock_type::now() + 10s;
        while (!close_window() && game.running() && clock_type::now() < deadline)
            std::this_thread::sleep_for(1ms);  // the window is not there yet
        const auto code = game.wait_exit(5s);
        if (!code) game.kill_now();
        ASSERT_TRUE(code.has_value()) << "still running 5 s after the close\n" << log();
        EXPECT_EQ(*code, 0) << "(128 + a signal)\n" << log();
        game = Process{};
    }
}

// ---- Standard error a full pipe that nobody reads --------------------------------

struct FullStderrCase {
    const char* what;
    bool lose_display;  // else close the window
    int code;
    friend std::ostream& operator<<(std::ostream& o, const FullStderrCase& c) {
        return o << c.what;
    }
};

class FullStandardError : public EndOfTheProgram,
                          public ::testing::WithParamInterface<FullStderrCase> {
protected:
    int pipe_ends[2] = {-1, -1};
    void TearDown() override {
        EndOfTheProgram::TearDown();
        for (int fd : pipe_ends)
            if (fd >= 0) ::close(fd);
    }
};

// The game's lines (here "no sound output", and the lost display's) cannot
// be written: the game still plays, and its end is as prompt as ever.
TEST_P(FullStandardError, HoldsNeitherTheGameNorItsEnd) {
    const FullStderrCase& c = GetParam();
    ASSERT_TRUE(make_full_pipe(pipe_ends));

    Launch how{.set = sound_env("[general]\ndrivers=alsa\n")};
    how.set.push_back("ALSA_CARD=moorkeep-no-such-card");
    how.stderr_fd = pipe_ends[1];
    const milliseconds bound = c.lose_display ? lost_display_end : end_limit;
    // As in LostDisplay, a run that a busy machine was too slow to take
    // down is made again, at most twice.
    std::optional<milliseconds> took;
    for (int attempt = 0; attempt < 3 && !(took && *took < bound); ++attempt) {
        if (attempt > 0 && c.lose_display) start_xvfb();
        launch_game(how);
        ASSERT_TRUE(wait_for_title()) << c.what;
        start_new_game();
        if (HasFatalFailure()) return;
        took = c.lose_display ? lose_display(bound) : close_and_time();
    }
    ASSERT_TRUE(took.has_value()) << c.what << ": the program did not end, three times";
    EXPECT_LT(*took, bound) << c.what;
    EXPECT_EQ(*game.exit_code, c.code) << c.what;
    RecordProperty("ms_to_end", static_cast<int>(took->count()));
}

INSTANTIATE_TEST_SUITE_P(Ends, FullStandardError,
                         ::testing::Values(FullStderrCase{"the window closed", false, 0},
                                           FullStderrCase{"the X server lost", true, 1}),
                         testing_support::NameFromWhat());

// ---- The window destroyed as soon as it exists -----------------------------------

struct DestroyedCase {
    const char* what;
    WindowDestroyer::After after;
    std::vector<int> delays_ms;  // one run each
    friend std::ostream& operator<<(std::ostream& o, const DestroyedCase& c) { return o << c.what; }
};

class WindowDestroyedAtOnce : public EndOfTheProgram,
                              public ::testing::WithParamInterface<DestroyedCase> {};

// Another client destroys the game's window within milliseconds of its
// creation (inside freeglut's and Mesa's making of it), or of its first
// mapping (while GL first draws to it): every run ends with code 0, never
// a hang and never Xlib's own end. The wait guards a hang, which lasts for
// ever: it runs from the window's destruction, since the start before it
// took up to 15 s on a machine busy with several suites, and the program
// may still be inside Mesa's making of the window when it goes (up to 30 s
// for the window to come, as for the title elsewhere; then 10 s).
TEST_P(WindowDestroyedAtOnce, EveryRunEndsWithCodeZero) {
    const DestroyedCase& c = GetParam();
    WindowDestroyer destroyer(display, c.after);
    ASSERT_TRUE(destroyer.active());
    for (const int delay : c.delays_ms) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(delay) + " ms");
        destroyer.set_delay_ms(delay);
        const int before = destroyer.destroyed();
        fs::remove(dir / "game.log");
        launch_game({});
        const auto deadline = clock_type::now() + 30s;
        while (destroyer.destroyed() == before && game.running() && clock_type::now() < deadline)
            std::this_thread::sleep_for(1ms);
        const bool destroyed = destroyer.destroyed() > before;
        const auto code = game.wait_exit(destroyed ? 10s : 0s);
        if (!code) game.kill_now();
        ASSERT_TRUE(destroyed || code.has_value()) << "no window 30 s after the start\n" << log();
        ASSERT_TRUE(code.has_value()) << "still running 10 s after the window went\n" << log();
        EXPECT_EQ(*code, 0) << log();
        EXPECT_TRUE(destroyed) << "the window was never destroyed";
        game = Process{};
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    When, WindowDestroyedAtOnce,
    ::testing::Values(
        // 10 runs.
        DestroyedCase{"as it is made", WindowDestroyer::After::creation,
                      {0, 0, 1, 2, 3, 4, 5, 6, 8, 10}},
        // 6 runs.
        DestroyedCase{"after it is mapped", WindowDestroyer::After::mapping,
                      {0, 30, 60, 90, 120, 150}}),
    testing_support::NameFromWhat());
// clang-format on

// ---- freeglut's own errors ---------------------------------------------------------

// An X server without GLX: freeglut's end for that is exit(1) from inside
// glutInit, after its own words. The program's is one line of its own, and
// code 1.
TEST_F(EndOfTheProgram, AServerWithoutGlxGivesALineOfItsOwnAndCodeOne) {
    xvfb.kill_now();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb = Process::start({"Xvfb", "-displayfd", "3", "-extension", "GLX", "-screen", "0",
                           "640x400x24", "-nolisten", "tcp"},
                          "", dir / "xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = clock_type::now() + 15s;
    while (clock_type::now() < deadline && number.find('\n') == std::string::npos &&
           ::poll(&p, 1, 100) >= 0) {
        char buf[16];
        const ssize_t n = (p.revents & POLLIN) ? ::read(fds[0], buf, sizeof buf) : 0;
        if (n < 0 || (n == 0 && (p.revents & POLLHUP))) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display number";
    display = ":" + number.substr(0, number.find('\n'));

    launch_game({});
    const auto code = game.wait_exit(10s);
    if (!code) game.kill_now();
    ASSERT_TRUE(code.has_value()) << log();
    EXPECT_EQ(*code, 1);
    const std::string said = log();
    EXPECT_EQ(said.rfind("Tarrow Moorkeep: freeglut: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// ---- The X server lost at the start ---------------------------------------------

// The server killed 0-130 ms after the program starts, mostly before the
// game thread exists: the program ends at once with code 1 (or "cannot open
// the display" when it is gone before the first connection). 10 runs, a
// fresh server each. (Mesa's GLX dies of SIGSEGV inside glutInit when the
// server goes under it; the program takes that for the lost display.) As in
// LostDisplay, a run that a busy machine was too slow to take down is made
// again, at most twice.
TEST_F(EndOfTheProgram, AServerLostAtTheStartEndsItAtOnce) {
    for (const int offset_ms : {0, 10, 25, 40, 55, 70, 85, 100, 115, 130}) {
        SCOPED_TRACE("the server killed " + std::to_string(offset_ms) + " ms after the start");
        std::optional<milliseconds> took;
        for (int attempt = 0; attempt < 3 && !took; ++attempt) {
            if (offset_ms > 0 || attempt > 0) start_xvfb();
            if (HasFatalFailure()) return;
            fs::remove(dir / "game.log");
            launch_game({});
            std::this_thread::sleep_until(clock_type::now() + milliseconds(offset_ms));
            took = lose_display(lost_display_end);
        }
        ASSERT_TRUE(took.has_value())
            << "still running " << lost_display_end.count() << " ms after the server went, "
            << "three times\n"
            << log();
        EXPECT_EQ(*game.exit_code, 1) << "(128 + a signal)\n" << log();
        RecordProperty("ms_to_end_" + std::to_string(offset_ms), static_cast<int>(took->count()));
        game = Process{};
    }
}

// ---- A thread limit ------------------------------------------------------------------

// RLIMIT_NPROC for an unprivileged user (the limit does not bind root),
// from one that refuses the first thread to one with room for all, with
// the renderer's threads and without them (LP_NUM_THREADS=0): each thread
// the program or Mesa starts may be the one refused (the sound output's
// opener, Mesa's rasterizers and its shader cache, the key listener, the
// game). The program says so in its own line and ends with code 1, or
// plays without the thread that was a renderer's helper, and a window
// close ends it with 0. Never an abort, never a hang. One run a limit:
// here 1 to 18 refuse with the renderer's threads (8 cores), 1 and 2
// without them; 200 plays.
TEST_F(EndOfTheProgram, AThreadLimitGivesALineOfItsOwnAndCodeOne) {
    // A copy that the unprivileged user can reach.
    const fs::path folder = dir / "limited";
    fs::create_directories(folder);
    const fs::path program = folder / "moorkeep";
    fs::copy_file(MOORKEEP_BINARY, program);
    for (const fs::path& p : {dir, folder})
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string line = "Tarrow Moorkeep: cannot start its threads: ";
    const DisplayHold hold(display);  // no server reset between the runs
    ASSERT_TRUE(hold.held());
    int refused = 0, played = 0;
    for (const char* renderer : {"", "LP_NUM_THREADS=0"})
        for (const long nproc : {1, 2, 3, 5, 8, 12, 18, 200}) {
            SCOPED_TRACE("RLIMIT_NPROC " + std::to_string(nproc) + " " + renderer);
            fs::remove(dir / "game.log");
            Launch how{.set = {"HOME=" + folder.string()}};
            if (*renderer) how.set.push_back(renderer);
            how.as_nobody = true;
            how.nproc = nproc;
            launch_game(how, program.string());
            // Its end, or its title.
            const auto deadline = clock_type::now() + 20s;
            while (game.running() && clock_type::now() < deadline &&
                   !find_window(display, "Tarrow Moorkeep").found)
                std::this_thread::sleep_for(5ms);
            if (game.running() && wait_for_title(10s)) {
                const auto took = close_and_time();
                ASSERT_TRUE(took.has_value()) << log();
                EXPECT_EQ(*game.exit_code, 0) << log();
                ++played;
            } else {
                const auto code = game.wait_exit(5s);
                if (!code) game.kill_now();
                ASSERT_TRUE(code.has_value()) << "neither played nor ended\n" << log();
                EXPECT_EQ(*code, 1) << "(128 + a signal)\n" << log();
                EXPECT_NE(log().find(line), std::string::npos) << log();
                ++refused;
            }
            game = Process{};
        }
    EXPECT_GT(refused, 0) << "no limit refused a thread";
    EXPECT_GT(played, 0) << "no limit left room to play";
}

}  // namespace
