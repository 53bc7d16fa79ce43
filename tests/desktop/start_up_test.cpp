// The desktop program's start: what a launcher may leave (closed standard
// descriptors, a small stack, a low limit of open files, -display) made
// into what the program needs. Each case that changes the process runs in
// a child of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "start_up.h"
#include "support/case_names.h"
#include "support/child.h"

namespace platform::desktop {
namespace {

std::string link_of(int fd) {
    char text[256];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n < 0 ? std::string() : std::string(text, static_cast<std::size_t>(n));
}

struct ClosedCase {
    const char* what;
    std::vector<int> closed;
    friend std::ostream& operator<<(std::ostream& o, const ClosedCase& c) { return o << c.what; }
};

class StandardDescriptors : public ::testing::TestWithParam<ClosedCase> {};

// Each closed one is /dev/null afterwards, the others are left as they
// were, and the next file opened gets a number above 2.
TEST_P(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
    const ClosedCase& c = GetParam();
    const auto status = testing_support::status_of_child([&] {
        int ends[2];
        if (::pipe(ends) != 0) return 10;
        for (int fd = 0; fd <= 2; ++fd) ::dup2(ends[1], fd);  // open, and not /dev/null
        for (const int fd : c.closed) ::close(fd);
        open_standard_descriptors();
        for (int fd = 0; fd <= 2; ++fd) {
            const bool was_closed =
                std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
            const std::string link = link_of(fd);
            if (was_closed && link != "/dev/null") return 20 + fd;
            if (!was_closed && link.rfind("pipe:", 0) != 0) return 30 + fd;
        }
        const int next = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        return next > 2 ? 0 : 40;
    });
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0)
        << "10: no pipe; 2x: closed fd x not /dev/null; 3x: open fd x changed; 40: a file took 0-2";
}

INSTANTIATE_TEST_SUITE_P(Launchers, StandardDescriptors,
                         ::testing::Values(ClosedCase{"standard error", {2}},
                                           ClosedCase{"output and error", {1, 2}},
                                           ClosedCase{"input only", {0}},
                                           ClosedCase{"all three", {0, 1, 2}},
                                           ClosedCase{"none", {}}),
                         testing_support::NameFromWhat());

// A thread made with the default attributes after a launcher's small
// stack (`ulimit -s 64` gives every thread 64 KiB).
TEST(ThreadsRoom, AThreadGetsEightMiBAfterASmallDefault) {
    const auto status = testing_support::status_of_child([] {
        pthread_attr_t attr;
        if (::pthread_getattr_default_np(&attr) != 0) return 10;
        ::pthread_attr_setstacksize(&attr, 64 * 1024);
        ::pthread_setattr_default_np(&attr);
        ::pthread_attr_destroy(&attr);
        give_stacks_room();
        std::size_t size = 0;
        pthread_t thread;
        if (::pthread_create(
                &thread, nullptr,
                [](void* out) -> void* {
                    pthread_attr_t own;
                    if (::pthread_getattr_np(::pthread_self(), &own) == 0) {
                        ::pthread_attr_getstacksize(&own, static_cast<std::size_t*>(out));
                        ::pthread_attr_destroy(&own);
                    }
                    return nullptr;
                },
                &size) != 0)
            return 11;
        ::pthread_join(thread, nullptr);
        return size >= (std::size_t{8} << 20) ? 0 : 12;
    });
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "12: the thread's stack stayed small";
}

// The stack limit as the launcher set it: the soft limit is raised toward
// 8 MiB as far as the hard one allows, for the main thread and the box.
struct StackCase {
    const char* what;
    rlim_t soft, hard, after;
    friend std::ostream& operator<<(std::ostream& o, const StackCase& c) { return o << c.what; }
};

class StackLimit : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackLimit, SoftIsRaisedAsFarAsTheHardAllows) {
    const StackCase& c = GetParam();
    const auto status = testing_support::status_of_child([&] {
        const rlimit limit{c.soft, c.hard};
        if (::setrlimit(RLIMIT_STACK, &limit) != 0) return 10;
        give_stacks_room();
        rlimit now{};
        ::getrlimit(RLIMIT_STACK, &now);
        return now.rlim_cur == c.after && now.rlim_max == c.hard ? 0 : 11;
    });
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "11: not the limit expected";
}

constexpr rlim_t kib = 1024;
INSTANTIATE_TEST_SUITE_P(
    Limits, StackLimit,
    ::testing::Values(StackCase{"soft 64 KiB under an unlimited hard", 64 * kib, RLIM_INFINITY,
                                8192 * kib},
                      StackCase{"soft 64 KiB under a hard 1 MiB", 64 * kib, 1024 * kib, 1024 * kib},
                      StackCase{"ulimit -s 64", 64 * kib, 64 * kib, 64 * kib},
                      StackCase{"above 8 MiB already", 16384 * kib, 16384 * kib, 16384 * kib}),
    testing_support::NameFromWhat());

// The limit of open files as the launcher set it, with `inherited`
// descriptors open above 0-2: too low is named with the limit the game
// needs, a soft limit below the hard one is raised instead.
struct LimitCase {
    const char* what;
    rlim_t soft, hard;
    int inherited;
    long short_at;  // the limit told, or 0: enough
    long needed;    // the limit the game is told to need
    friend std::ostream& operator<<(std::ostream& o, const LimitCase& c) { return o << c.what; }
};

class OpenFileLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(OpenFileLimit, IsNamedWhenTooLow) {
    const LimitCase& c = GetParam();
    const auto status = testing_support::status_of_child([&] {
        ::close_range(3, ~0U, 0);
        for (int i = 0; i < c.inherited; ++i)
            if (::fcntl(STDIN_FILENO, F_DUPFD, 3) < 0) return 10;
        const rlimit limit{c.soft, c.hard};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
        const auto got = descriptors_short();
        if (!got) return c.short_at == 0 ? 0 : 11;
        if (got->limit != c.short_at) return 11;
        if (got->needed != c.needed || got->open != 3 + c.inherited) return 12;
        return 0;
    });
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "11: not the limit expected; 12: not the need expected";
}

// With 0-2 open, 35 leaves the 32 free that the game needs.
INSTANTIATE_TEST_SUITE_P(Limits, OpenFileLimit,
                         ::testing::Values(LimitCase{"ulimit -n 4", 4, 4, 0, 4, 35},
                                           LimitCase{"just short", 34, 34, 0, 34, 35},
                                           LimitCase{"just enough", 35, 35, 0, 0, 0},
                                           LimitCase{"soft 4 under a hard 1024", 4, 1024, 0, 0, 0},
                                           LimitCase{"1000 inherited under soft 1024 and hard 4096",
                                                     1024, 4096, 1000, 0, 0},
                                           LimitCase{"1000 inherited under 1024", 1024, 1024, 1000,
                                                     1024, 1035}),
                         testing_support::NameFromWhat());

// The display named on the command line becomes DISPLAY for everything
// the program connects and starts: the one glutInit takes for the window.
struct DisplayCase {
    const char* what;
    std::vector<const char*> args;  // after the program's name
    const char* environment;        // DISPLAY before, nullptr: unset
    const char* shown;              // what the program shows on, nullptr: none
    bool name_missing = false;      // refused: glutInit would end the program
    friend std::ostream& operator<<(std::ostream& o, const DisplayCase& c) { return o << c.what; }
};

class DisplayTaken : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTaken, IsTheOneForEveryConnection) {
    const DisplayCase& c = GetParam();
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    if (c.environment)
        ::setenv("DISPLAY", c.environment, 1);
    else
        ::unsetenv("DISPLAY");
    std::vector<char*> argv = {const_cast<char*>("moorkeep")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    const ChosenDisplay shown = take_display(static_cast<int>(argv.size() - 1), argv.data());
    const std::string got = shown.name ? shown.name : "<none>";
    const char* now = std::getenv("DISPLAY");
    const std::string environment = now ? now : "<none>";
    if (old)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    EXPECT_EQ(shown.name_missing, c.name_missing);
    if (c.name_missing) return;
    const std::string want = c.shown ? c.shown : "<none>";
    EXPECT_EQ(got, want);
    EXPECT_EQ(environment, want) << "DISPLAY afterwards";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, DisplayTaken,
    ::testing::Values(
        DisplayCase{"DISPLAY alone", {}, ":3", ":3"},
        DisplayCase{"-display over DISPLAY", {"-display", ":7"}, ":3", ":7"},
        DisplayCase{"-display with DISPLAY unset", {"-display", ":7"}, nullptr, ":7"},
        DisplayCase{"-display among others", {"-sync", "-display", "host:7.0"}, ":3", "host:7.0"},
        DisplayCase{"two -display, the last one", {"-display", ":7", "-display", ":8"}, ":3", ":8"},
        DisplayCase{"-display with no name after it", {"-display"}, ":3", nullptr, true},
        DisplayCase{
            "a last -display with no name", {"-display", ":7", "-display"}, ":3", nullptr, true},
        DisplayCase{
            "an empty last name leaves DISPLAY", {"-display", ":7", "-display", ""}, ":3", ":3"},
        DisplayCase{
            "-geometry takes the word after it", {"-geometry", "-display", ":7"}, ":3", ":3"},
        DisplayCase{"neither", {}, nullptr, nullptr}),
    testing_support::NameFromWhat());

}  // namespace
}  // namespace platform::desktop
