// The tests' own main (test_main.cpp): a test program asked for a test it
// no longer has fails and names it, and its listing still works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/child.h"

namespace {

// Holds one run of this program: the wait status stays -1 when it was never started or was killed
// at the deadline.
struct Ran {
    int status = -1;   // the wait status, -1 when it did not end
    std::string said;  // standard output and error
};

// This test program's file.
std::string self() {
    // On failure read_symlink sets `e` and gives an empty path, and run_self treats the empty
    // string as "cannot run".
    std::error_code e;
    return std::filesystem::read_symlink("/proc/self/exe", e).string();
}

// This test program run with `args`, for at most 30 s (it runs no test).
Ran run_self(std::vector<std::string> args) {
    Ran out;
    int pipe_ends[2];
    // From here on, `::self()` reaches the function, because this local of the same name hides it.
    std::string self = ::self();
    if (self.empty() || ::pipe2(pipe_ends, O_CLOEXEC) != 0) return out;
    // The argv pointers point into `self` and the by-value `args`, which both outlive execv.
    // data() gives the writable char* that execv takes.
    std::vector<char*> argv = {self.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before the fork so that die_with in the child can check that its parent is still this
    // process.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // In the child, dup2 gives descriptors 1 and 2 without O_CLOEXEC, so they survive exec while
    // the originals close. 127 means that exec failed.
    if (child == 0) {
        testing_support::die_with(parent);
        ::dup2(pipe_ends[1], 1);
        ::dup2(pipe_ends[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The write end is already closed, so only the read end is left to close. The status stays -1.
    if (child < 0) {
        ::close(pipe_ends[0]);
        return out;
    }
    // One deadline covers both reading and reaping, so the whole run takes at most about 30 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd p{pipe_ends[0], POLLIN, 0};
    char buf[4096];
    // Reading stops at end of file (read gives 0), which comes once every holder of the write end
    // has closed it. It also stops on a poll error or at the deadline.
    while (std::chrono::steady_clock::now() < deadline && ::poll(&p, 1, 100) >= 0) {
        if (!p.revents) continue;
        const ssize_t n = ::read(pipe_ends[0], buf, sizeof buf);
        if (n <= 0) break;
        out.said.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    // Polls with WNOHANG every 10 ms. A child still running at the deadline is killed and reaped,
    // and status stays -1.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    out.status = status;
    return out;
}

// `code` is the expected exit code. `names_the_filter` says whether the output must hold
// test_main's no-such-test line.
struct MainCase {
    const char* what;
    std::vector<std::string> args;
    int code;
    bool names_the_filter;
};

// GoogleTest prints a case through this, by its `what` alone.
void PrintTo(const MainCase& c, std::ostream* out) { *out << c.what; }

class TestMain : public ::testing::TestWithParam<MainCase> {};

TEST_P(TestMain, FailsOnlyWhenAFilterMatchesNoTest) {
    const MainCase& c = GetParam();
    const Ran ran = run_self(c.args);
    ASSERT_NE(ran.status, -1) << "still running 30 s later\n" << ran.said;
    ASSERT_TRUE(WIFEXITED(ran.status)) << "ended by a signal\n" << ran.said;
    EXPECT_EQ(WEXITSTATUS(ran.status), c.code) << ran.said;
    // execv passed this same path as argv[0], so this basename matches the name test_main prints.
    const std::string program = self().substr(self().find_last_of('/') + 1);
    // Must match test_main's message character for character.
    const std::string line = "No.SuchTest: no such test in " + program +
                             ": removed or renamed? the next ctest run reads the list again\n";
    EXPECT_EQ(ran.said.find(line) != std::string::npos, c.names_the_filter) << ran.said;
}

// With --gtest_list_tests, main skips the no-match check, so the same filter exits with 0 and
// prints no line.
INSTANTIATE_TEST_SUITE_P(
    Runs, TestMain,
    ::testing::Values(
        MainCase{"a filter that matches nothing", {"--gtest_filter=No.SuchTest"}, 1, true},
        MainCase{"the listing of that filter",
                 {"--gtest_list_tests", "--gtest_filter=No.SuchTest"},
                 0,
                 false}),
    testing_support::NameFromWhat());

// A test program that died left files named by its process id; the next
// test program to start removes them, and keeps those of one that runs.
TEST(LeftBehind, TheNextTestProgramRemovesWhatADeadOneLeft) {
    namespace fs = std::filesystem;
    // The child exits at once and is reaped, which gives a process id whose process has ended.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const fs::path tmp = fs::temp_directory_path();
    const std::string of_dead = std::to_string(dead), of_mine = std::to_string(::getpid());
    // Each name takes a different form: a plain one, one with a word before the id, and one with
    // an extension.
    const std::vector<fs::path> gone = {tmp / ("moorkeep-box-" + of_dead),
                                        tmp / ("moorkeep-e2e-start-" + of_dead),
                                        tmp / ("moorkeep-al-" + of_dead + ".conf")};
    // The first is named after this running process. In the second, the part after the last '-' is
    // not all digits, so it is skipped.
    const std::vector<fs::path> kept = {tmp / ("moorkeep-box-" + of_mine),
                                        tmp / ("moorkeep-box-" + of_dead + "x")};
    for (const auto& p : gone) fs::create_directories(p);
    for (const auto& p : kept) fs::create_directories(p);
    // The run removes them before running its tests. Its exit status does not matter here.
    run_self({"--gtest_filter=No.SuchTest"});
    for (const auto& p : gone) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    // Cleanup uses error_code, so entries already removed throw nothing.
    std::error_code e;
    for (const auto& p : gone) fs::remove_all(p, e);
    for (const auto& p : kept) fs::remove_all(p, e);
}

}  // namespace
