// What the tests' own helpers must live through: a test program that dies
// (a fault, a kill, ctest's time limit) takes with it the X server and the
// game it started, and the next run removes the folder it left; an X server
// killed under the helpers' connections leaves the test program running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "live_game.h"
#include "support/child.h"

namespace e2e {
namespace {

// The fixture outside GoogleTest's run of it: set up, and the game started,
// in a child that stands for a test program, or set up and taken down here
// as the next test program's fixture.
class Fixture : public LiveGame {
public:
    void TestBody() override {}
    using LiveGame::game;
    using LiveGame::SetUp;
    using LiveGame::start_at_title;
    using LiveGame::TearDown;
    using LiveGame::xvfb;
};

// Gone: ended and taken in here, or not there at all.
bool gone(pid_t pid) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && !testing_support::process_runs(pid));
}

// The test program is killed outright once its game shows the title: its
// Xvfb and its game end with it (within 10 s; a game of this many threads
// takes well under a second to go even on a busy machine, and without the
// parent-death signal they would run on for good), and the next fixture
// removes its folder.
TEST(KilledTestProgram, TakesItsXServerAndGameAlongAndTheNextRunRemovesItsFolder) {
    // The orphaned Xvfb and game come to this process, so their ends are seen.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t parent = getpid();
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        testing_support::die_with(parent);
        ::close(ready[0]);
        Fixture f;
        f.SetUp();
        if (!::testing::Test::HasFatalFailure()) f.start_at_title();
        if (::testing::Test::HasFatalFailure()) ::_exit(1);
        const pid_t pids[2] = {f.xvfb.pid, f.game.pid};
        (void)!::write(ready[1], pids, sizeof pids);
        ::pause();
        ::_exit(2);
    }
    ::close(ready[1]);
    pid_t pids[2] = {0, 0};
    pollfd p{ready[0], POLLIN, 0};
    const bool shown =
        ::poll(&p, 1, 60000) == 1 && ::read(ready[0], pids, sizeof pids) == sizeof pids;
    ::close(ready[0]);
    // Checked while it lives: once it is dead, any e2e fixture that starts
    // meanwhile (ctest -j runs several) removes the folder.
    const fs::path folder = fs::temp_directory_path() / ("moorkeep-e2e-" + std::to_string(program));
    const bool folder_made = fs::exists(folder);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    if (shown) {
        const auto deadline = clock_type::now() + 10s;
        while (!(gone(pids[0]) && gone(pids[1])) && clock_type::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(gone(pids[0])) << "its Xvfb still runs 10 s after it was killed";
        EXPECT_TRUE(gone(pids[1])) << "its game still runs 10 s after it was killed";
        EXPECT_TRUE(folder_made) << "it made no folder " << folder;
        Fixture next;
        next.SetUp();
        EXPECT_FALSE(fs::exists(folder)) << "the next fixture left " << folder;
        next.TearDown();
    }
    for (const pid_t pid : pids)
        if (pid > 0 && !gone(pid)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    std::error_code e;
    fs::remove_all(folder, e);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(shown) << "the child's game never showed its title";
}

// Windows that vanish while a helper walks the top-level windows and reads
// their titles: under Xlib's default error handler the first request about
// a window gone ends the whole test program. Five rounds of 400 windows
// destroyed one by one during three walks.
TEST_F(LiveGame, HelpersLiveThroughWindowsVanishingUnderThem) {
    const DisplayHold hold(display);  // no server reset between the rounds
    ASSERT_TRUE(hold.held());
    for (int round = 0; round < 5; ++round) {
        WindowCrowd crowd(display, 400);
        ASSERT_TRUE(crowd.made());
        std::thread walk([this] {
            for (int i = 0; i < 3; ++i) find_window(display, "Tarrow Moorkeep");
        });
        crowd.vanish();
        walk.join();
    }
}

// Xlib's own end for a broken connection is exit(1), which would end the
// whole test program, with this case and every other of the run unreported.
TEST_F(LiveGame, HelpersLiveThroughTheirXServerKilled) {
    DisplayHold hold(display);
    WindowDestroyer destroyer(display, WindowDestroyer::After::creation);
    RefusingWindowManager manager(display);
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(destroyer.active());
    ASSERT_TRUE(manager.active());
    ASSERT_EQ(::kill(xvfb.pid, SIGKILL), 0);
    ASSERT_TRUE(xvfb.wait_exit(10s));
    EXPECT_FALSE(manager.resize("Tarrow Moorkeep", 10, 10));
    EXPECT_EQ(root_pixel(display, 0, 0), -1);
    // The destroyer's thread has found the broken connection by now, and
    // each helper closes its own on the way out.
    std::this_thread::sleep_for(100ms);
}

}  // namespace
}  // namespace e2e
