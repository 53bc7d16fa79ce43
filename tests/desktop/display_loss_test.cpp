// The program's end: what an X error means, the end's bound and its lines,
// and the end on a lost X server when the game thread finds it (the error
// box checks the display first, and the server may die right then). Each
// end runs in a child process through the real code, the last ones against
// a stand-in X server that hangs up as soon as the connection is set up.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_backend.h"
#include "dialog.h"
#include "display_loss.h"
#include "program_end.h"
#include "support/case_names.h"
#include "support/child.h"
#include "window.h"

namespace platform::desktop {
namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The connection set-up reply of a server with one 320 x 200 screen of one
// 24-bit TrueColor visual, little-endian, as the X protocol lays it out.
std::vector<std::uint8_t> setup_reply() {
    std::vector<std::uint8_t> out;
    auto u8 = [&](unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); };
    // clang-format off
    auto u16 = [&](unsigned v) { u8(v & 0xff); u8(v >> 8 & 0xff); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff); u16(v >> 16); };
    u8(1); u8(0); u16(11); u16(0); u16(29);  // success, 11.0, 29 words follow
    u32(1); u32(0x00200000); u32(0x001fffff); u32(0);  // release, ids, motion buffer
    u16(4); u16(0xffff); u8(1); u8(1);                  // vendor length, request length, screens, formats
    u8(0); u8(0); u8(32); u8(32); u8(8); u8(255); u32(0);
    for (char c : std::string("fake")) u8(static_cast<unsigned char>(c));
    u8(24); u8(32); u8(32); u8(0); u32(0);  // the pixmap format
    u32(0x100); u32(0x20); u32(0xffffff); u32(0); u32(0);  // root, colormap, white, black, masks
    u16(320); u16(200); u16(85); u16(53); u16(1); u16(1);
    u32(0x21); u8(0); u8(0); u8(24); u8(1);  // root visual, backing, save-unders, depth, depths
    u8(24); u8(0); u16(1); u32(0);           // the depth: one visual
    u32(0x21); u8(4); u8(8); u16(256); u32(0xff0000); u32(0xff00); u32(0xff); u32(0);
    // clang-format on
    return out;
}

bool read_all(int fd, std::size_t n) {
    std::uint8_t buf[256];
    while (n > 0) {
        const ssize_t got = read(fd, buf, std::min(n, sizeof buf));
        if (got <= 0) return false;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// An X server on an abstract socket: every client gets a valid connection.
// As `hang_up_ms` says, the connection is cut at its first request (-1),
// or the server answers what a client asks (a zero reply to each request
// that has one) until the first GetInputFocus, then says nothing more and
// cuts the connection that many milliseconds later (a server shutting
// down), or answers everything (never_hangs_up).
class StandInServer {
public:
    static constexpr int never_hangs_up = 1 << 30;
    explicit StandInServer(int hang_up_ms = -1) : hang_up_ms_(hang_up_ms) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = 4700 + getpid() % 200; listener_ >= 0 && n < 5200; ++n) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            std::memcpy(address.sun_path + 1, path.data(),
                        path.size());  // abstract: starts with NUL
            const socklen_t length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                listen(listener_, 8) == 0) {
                display_ = ":" + std::to_string(n);
                break;
            }
        }
        if (!display_.empty()) thread_ = std::thread([this] { serve(); });
    }
    ~StandInServer() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    const std::string& display() const { return display_; }

private:
    // Requests with a reply that a client makes before the check: Xlib's
    // GetProperty (its resources) and QueryExtension (BIG-REQUESTS, XKB).
    static bool has_reply(unsigned opcode) { return opcode == 20 || opcode == 98; }
    static constexpr unsigned get_input_focus = 43;

    // Until the client closes, the server quits, or `ms` have passed.
    void hold(int client, int ms) {
        const auto until = clock_type::now() + std::chrono::milliseconds(ms);
        std::uint8_t buf[256];
        while (!quit_ && clock_type::now() < until) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 20) == 1 && read(client, buf, sizeof buf) <= 0) return;
        }
    }

    void answer(int client) {
        for (std::uint16_t sequence = 1; !quit_; ++sequence) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 20) == 0) {
                --sequence;
                continue;
            }
            std::uint8_t head[4];
            if (read(client, head, sizeof head) != sizeof head) return;
            const unsigned words = head[2] | head[3] << 8;
            if (words == 0 || !read_all(client, (words - 1) * 4u)) return;  // no big requests
            if (head[0] == get_input_focus && hang_up_ms_ != never_hangs_up) {
                hold(client, hang_up_ms_);
                return;
            }
            if (!has_reply(head[0]) && head[0] != get_input_focus) continue;
            std::uint8_t reply[32] = {1, 0, static_cast<std::uint8_t>(sequence & 0xff),
                                      static_cast<std::uint8_t>(sequence >> 8)};
            if (write(client, reply, sizeof reply) != sizeof reply) return;
        }
    }

    void serve() {
        const std::vector<std::uint8_t> reply = setup_reply();
        while (!quit_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::uint8_t head[12];
            if (read(client, head, sizeof head) == sizeof head && head[0] == 'l') {
                const unsigned name = head[6] | head[7] << 8, data = head[8] | head[9] << 8;
                if (read_all(client, (name + 3) / 4 * 4 + (data + 3) / 4 * 4) &&
                    write(client, reply.data(), reply.size()) ==
                        static_cast<ssize_t>(reply.size())) {
                    if (hang_up_ms_ < 0) {
                        std::uint8_t request[4];
                        (void)!read(client, request, sizeof request);  // the first request
                    } else {
                        answer(client);
                    }
                }
            }
            close(client);
        }
    }

    int hang_up_ms_;
    int listener_ = -1;
    std::string display_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

struct LossCase {
    const char* what;
    bool window_first;  // the window's connection finds the loss before the game's
    friend std::ostream& operator<<(std::ostream& o, const LossCase& c) { return o << c.what; }
};

class GameThreadFindsTheLoss : public ::testing::TestWithParam<LossCase> {};

// The child: the game thread opens the error box; the server dies inside
// its display check.
[[noreturn]] void stage(const std::string& display, bool window_first, int ready_fd) {
    XInitThreads();
    setenv("DISPLAY", display.c_str(), 1);
    static DesktopBackend backend;
    end_stops_game(backend);
    end_program_on_lost_display();
    mark_game_thread();
    std::thread window;
    if (window_first) {
        window = std::thread([&display] {
            if (Display* d = XOpenDisplay(display.c_str())) XSync(d, False);
        });
        // The window's thread has found it and waits for the game to stop.
        while (!backend.stop_requested()) std::this_thread::sleep_for(1ms);
    }
    (void)!write(ready_fd, "r", 1);
    ask_continue_box("Unhandled Error #53 - moorkeep",
                     "Line 3 in main module\nBad file mode\n\nContinue?");
    _exit(99);  // the box's display check came back
}

TEST_P(GameThreadFindsTheLoss, EndsTheProgramAtOnceWithCodeOne) {
    const LossCase& c = GetParam();
    StandInServer server;
    ASSERT_FALSE(server.display().empty()) << "no socket for the stand-in server";
    int ready[2], output[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testing_support::die_with(parent);
        close(ready[0]);
        close(output[0]);
        dup2(output[1], STDERR_FILENO);
        stage(server.display(), c.window_first, ready[1]);
    }
    close(ready[1]);
    close(output[1]);

    // From the moment the game opens the box.
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1) << c.what << ": the child never got to the box";
    char r = 0;
    const bool got_ready = read(ready[0], &r, 1) == 1;
    const auto opened = clock_type::now();
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && clock_type::now() - opened < 5s)
        std::this_thread::sleep_for(1ms);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - opened);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::string err;
    char buf[512];
    for (ssize_t n; (n = read(output[0], buf, sizeof buf)) > 0;)
        err.append(buf, static_cast<std::size_t>(n));
    close(ready[0]);
    close(output[0]);

    ASSERT_TRUE(got_ready) << c.what << "\n" << err;
    ASSERT_EQ(done, child) << c.what << ": still running after 5 s\n" << err;
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status) << "\n"
                                   << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.what << "\n" << err;
    // Ours, not Xlib's own end, which exits with 1 too.
    const std::string message = "the connection to the X server was lost";
    const std::size_t first = err.find(message);
    EXPECT_NE(first, std::string::npos) << c.what << "\n" << err;
    EXPECT_EQ(err.find(message, first + 1), std::string::npos) << c.what << ": said twice\n" << err;
    // The wait for a game that does not stop is game_stop_wait (0.5 s);
    // the game thread is the one that stops, so none of it is spent.
    EXPECT_LT(ms.count(), 1000) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Finders, GameThreadFindsTheLoss,
                         ::testing::Values(LossCase{"the game thread alone", false},
                                           LossCase{"the game thread after the window", true}),
                         testing_support::NameFromWhat());

// ---- What an X error means ------------------------------------------------------------

// The game's connection holds ids 0x00400000 | n; the listener's 0x00600000
// | n; another client's 0x00800000 | n. GLX's first error is 150.
constexpr unsigned long own_base = 0x00400000, listener_base = 0x00600000, mask = 0x001fffff;
constexpr unsigned long window = own_base | 0x2, glx_drawable = own_base | 0x9;
constexpr unsigned long other_window = 0x00800000 | 0x2;
constexpr int glx = 150;

struct XErrorCase {
    const char* what;
    XErrorFacts facts;
    XErrorMeaning meaning;
    friend std::ostream& operator<<(std::ostream& o, const XErrorCase& c) { return o << c.what; }
};

class XErrors : public ::testing::TestWithParam<XErrorCase> {};

TEST_P(XErrors, MeanTheWindowGoneOnlyForTheGamesOwnDrawables) {
    EXPECT_EQ(classify_x_error(GetParam().facts), GetParam().meaning) << GetParam().what;
}

using M = XErrorMeaning;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, XErrors, ::testing::Values(
    XErrorCase{"BadWindow on the window", {BadWindow, window, glx, window, own_base, mask}, M::window_gone},
    XErrorCase{"BadDrawable on the window", {BadDrawable, window, glx, window, own_base, mask}, M::window_gone},
    XErrorCase{"GLXBadDrawable on the GL drawable", {glx + 2, glx_drawable, glx, window, own_base, mask}, M::window_gone},
    XErrorCase{"GLXBadWindow on the GL drawable", {glx + 12, glx_drawable, glx, window, own_base, mask}, M::window_gone},
    XErrorCase{"BadWindow before the window is known", {BadWindow, window, glx, 0, own_base, mask}, M::window_gone},
    XErrorCase{"GLXBadDrawable before the window is known", {glx + 2, window, glx, 0, own_base, mask}, M::window_gone},
    XErrorCase{"BadWindow on the window on the listener's connection", {BadWindow, window, glx, window, listener_base, mask}, M::window_gone},
    XErrorCase{"BadWindow on another client's window", {BadWindow, other_window, glx, window, own_base, mask}, M::other},
    XErrorCase{"BadWindow on another client's window, ours not known", {BadWindow, other_window, glx, 0, own_base, mask}, M::other},
    XErrorCase{"GLXBadDrawable on another client's drawable", {glx + 2, other_window, glx, window, own_base, mask}, M::other},
    XErrorCase{"BadValue on the window", {BadValue, window, glx, window, own_base, mask}, M::other},
    XErrorCase{"BadMatch on the window", {BadMatch, window, glx, window, own_base, mask}, M::other},
    XErrorCase{"BadAlloc", {BadAlloc, 0, glx, window, own_base, mask}, M::other},
    XErrorCase{"GLXBadContext on our own context", {glx + 0, own_base | 0x7, glx, window, own_base, mask}, M::other},
    XErrorCase{"GLXBadCurrentWindow", {glx + 5, window, glx, window, own_base, mask}, M::other},
    XErrorCase{"an extension error when GLX is not known", {glx + 2, glx_drawable, 0, window, own_base, mask}, M::other},
    XErrorCase{"BadValue on the window when GLX is not known", {BadValue, window, 0, window, own_base, mask}, M::other},
    XErrorCase{"BadWindow on resource 0 before the window is known", {BadWindow, 0, glx, 0, own_base, mask}, M::other},
    XErrorCase{"BadWindow on resource 0, the connection's ids not known", {BadWindow, 0, glx, 0, 0, 0}, M::other},
    XErrorCase{"another extension's error 2 on the drawable", {200 + 2, glx_drawable, glx, window, own_base, mask}, M::other}),
    testing_support::NameFromWhat());
// clang-format on

// ---- The end's bound ------------------------------------------------------------------

using std::chrono::milliseconds;

struct Ended {
    int status = -1;
    milliseconds took{0};
    std::string err;  // its standard error
};

// Runs `body` (which ends the program) in a child with standard error a
// pipe read here; killed after 5 s.
template <class Body>
Ended run_end(Body&& body) {
    Ended out;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return out;
    const auto started = clock_type::now();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        testing_support::die_with(parent);
        dup2(err[1], STDERR_FILENO);
        body();
        _exit(99);  // the end came back
    }
    close(err[1]);
    int status = 0;
    pid_t done = 0;
    while (child > 0 && (done = waitpid(child, &status, WNOHANG)) == 0 &&
           clock_type::now() - started < 5s)
        std::this_thread::sleep_for(1ms);
    out.took = std::chrono::duration_cast<milliseconds>(clock_type::now() - started);
    if (child > 0 && done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    out.status = status;
    char buf[256];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        out.err.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    return out;
}

struct BoundCase {
    const char* what;
    enum { no_game_thread, game_stops, game_never_stops, stop_held, game_thread_ends } game;
    milliseconds within;
    friend std::ostream& operator<<(std::ostream& o, const BoundCase& c) { return o << c.what; }
};

// A game whose stop never comes back (a lock held for ever, say): only the
// end's bound ends the program then.
class HeldStop : public GameStop {
public:
    void request_stop() override { hold(); }
    bool wait_game_finished(milliseconds) override { hold(); }
    void game_finished() override { hold(); }

private:
    [[noreturn]] static void hold() {
        for (;;) pause();
    }
};

class EndBound : public ::testing::TestWithParam<BoundCase> {};

// The end stops the game and waits for it, but never long: not at all
// before the game thread exists or when the game thread itself ends it,
// game_stop_wait for a game stuck in a call that does not come back, and
// end_bound whatever holds the stop. As in the lost-display tests, a run
// that a busy machine was too slow to end is made again, at most twice.
TEST_P(EndBound, EndsWithItsCodeInTime) {
    const BoundCase& c = GetParam();
    auto end = [&] {
        static DesktopBackend backend;
        static HeldStop held;
        if (c.game == BoundCase::stop_held)
            end_stops_game(held);
        else
            end_stops_game(backend);
        if (c.game == BoundCase::game_thread_ends) {
            std::thread([] {
                mark_game_thread();
                leave_program(3, "the end");
            }).detach();
            for (;;) pause();
        }
        if (c.game == BoundCase::game_stops || c.game == BoundCase::game_never_stops) {
            std::atomic<bool> marked{false};
            std::thread([&] {
                mark_game_thread();
                marked = true;
                if (c.game == BoundCase::game_never_stops)
                    for (;;) pause();
                while (!backend.stop_requested()) std::this_thread::sleep_for(1ms);
                backend.game_finished();
            }).detach();
            while (!marked) std::this_thread::sleep_for(1ms);
        }
        leave_program(3, "the end");
    };
    Ended e = run_end(end);
    for (int again = 0; again < 2 && WIFEXITED(e.status) && e.took >= c.within; ++again)
        e = run_end(end);
    ASSERT_TRUE(WIFEXITED(e.status)) << c.what << ": status " << e.status;
    EXPECT_EQ(WEXITSTATUS(e.status), 3) << c.what;
    EXPECT_EQ(e.err, "Tarrow Moorkeep: the end\n") << c.what;
    EXPECT_LT(e.took, c.within) << c.what;
}

// The game thread's own end is at once; the bound's timer would take
// end_bound (800 ms), twice its bound.
INSTANTIATE_TEST_SUITE_P(
    Games, EndBound,
    ::testing::Values(BoundCase{"no game thread yet", BoundCase::no_game_thread, milliseconds(250)},
                      BoundCase{"a game that stops", BoundCase::game_stops, milliseconds(250)},
                      BoundCase{"a game that never stops", BoundCase::game_never_stops,
                                game_stop_wait + milliseconds(400)},
                      BoundCase{"a stop that never comes back", BoundCase::stop_held,
                                end_bound + milliseconds(400)},
                      BoundCase{"an end found by the game thread", BoundCase::game_thread_ends,
                                milliseconds(400)}),
    testing_support::NameFromWhat());

// ---- The game's lines ------------------------------------------------------------

struct LineCase {
    const char* what;
    enum { full_pipe, pipe_read, file_at_end, socket, closed_pipe } where;
    bool heard;
    friend std::ostream& operator<<(std::ostream& o, const LineCase& c) { return o << c.what; }
};

class GameLines : public ::testing::TestWithParam<LineCase> {};

// A line goes wherever standard error leads, or is dropped; it never waits.
TEST_P(GameLines, AreWrittenOrDroppedAtOnce) {
    const LineCase& c = GetParam();
    int ends[2] = {-1, -1};
    const fs::path file = fs::temp_directory_path() / ("moorkeep-line-" + std::to_string(getpid()));
    if (c.where == LineCase::socket) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    } else if (c.where == LineCase::file_at_end) {
        ends[0] = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ends[1] = dup(ends[0]);
        ASSERT_EQ(write(ends[1], "before\n", 7), 7);  // the description's offset at the end
    } else {
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    }
    if (c.where == LineCase::full_pipe) {
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        while (write(ends[1], "x", 1) == 1) {}
        fcntl(ends[1], F_SETFL, flags);  // blocking again, as a launcher's pipe
    }
    if (c.where == LineCase::closed_pipe) close(ends[0]);
    const int target = ends[1];
    const auto status = testing_support::status_of_child([&] {
        alarm(5);                  // a line that waits ends the child by SIGALRM
        signal(SIGPIPE, SIG_IGN);  // as the program has it
        dup2(target, STDERR_FILENO);
        say_line("a line");
        return 0;
    });
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << c.what << ": status " << *status;
    close(ends[1]);
    std::string got;
    if (c.where == LineCase::file_at_end) {
        std::ifstream in(file);
        got.assign(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(got, "before\nTarrow Moorkeep: a line\n");
        fs::remove(file);
    } else if (c.where != LineCase::closed_pipe) {
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        char buf[65536];
        for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        const bool heard = got.find("Tarrow Moorkeep: a line\n") != std::string::npos;
        EXPECT_EQ(heard, c.heard) << c.what;
    }
    if (ends[0] >= 0 && c.where != LineCase::closed_pipe) close(ends[0]);
}

INSTANTIATE_TEST_SUITE_P(
    To, GameLines,
    ::testing::Values(LineCase{"a full pipe nobody reads", LineCase::full_pipe, false},
                      LineCase{"a pipe", LineCase::pipe_read, true},
                      LineCase{"a file, after what it holds", LineCase::file_at_end, true},
                      LineCase{"a socket", LineCase::socket, true},
                      LineCase{"a pipe without a reader", LineCase::closed_pipe, false}),
    testing_support::NameFromWhat());

// ---- A crash while the window is made ------------------------------------------------

struct CrashCase {
    const char* what;
    enum { answers, silent, gone, hangs_up_later } server;
    bool sent;  // SIGSEGV sent with kill(), else a fault
    bool lost;  // the lost display's end, else the crash's own death
    friend std::ostream& operator<<(std::ostream& o, const CrashCase& c) { return o << c.what; }
};

class CrashGuard : public ::testing::TestWithParam<CrashCase> {};

// A child with the crash guard armed on one end of a socket pair crashes;
// a thread here plays the X server on the other end. A guard that catches
// its own crash again (no SA_RESETHAND) repeats it for ever: run_end kills
// such a child at 5 s. An answer ends the wait at once, a silent server
// after crash_verdict_wait (2 s).
TEST_P(CrashGuard, TakesACrashForTheLostDisplayOnlyWhenTheServerHangsUp) {
    const CrashCase& c = GetParam();
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int server_end = ends[0], client_end = ends[1];
    if (c.server == CrashCase::gone) close(server_end);
    std::thread server;
    if (c.server != CrashCase::gone)
        server = std::thread([&] {
            std::uint8_t request[4];
            // Nothing comes, or the child's end closes, when the guard
            // does not ask.
            if (read(server_end, request, sizeof request) == sizeof request) {
                std::uint8_t reply[32] = {1};  // a reply, whatever it says
                if (c.server == CrashCase::answers) (void)!write(server_end, reply, sizeof reply);
                if (c.server == CrashCase::hangs_up_later) {
                    std::this_thread::sleep_for(300ms);
                    shutdown(server_end, SHUT_RDWR);
                }
            }
            // A silent server holds the connection until the child ends.
            while (read(server_end, request, sizeof request) > 0) {}
        });
    const Ended e = run_end([&] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (c.server != CrashCase::gone) close(server_end);
        lost_display_explains_crashes(client_end);
        if (c.sent) {
            kill(getpid(), SIGSEGV);
        } else {
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        }
    });
    close(client_end);
    if (server.joinable()) server.join();
    if (c.server != CrashCase::gone) close(server_end);

    if (c.lost) {
        ASSERT_TRUE(WIFEXITED(e.status)) << c.what << ": status " << e.status << "\n" << e.err;
        EXPECT_EQ(WEXITSTATUS(e.status), 1) << c.what << "\n" << e.err;
        EXPECT_EQ(e.err, "Tarrow Moorkeep: the connection to the X server was lost\n") << c.what;
    } else {
        ASSERT_TRUE(WIFSIGNALED(e.status))
            << c.what << ": status " << e.status << " after " << e.took.count() << " ms\n"
            << e.err;
        EXPECT_EQ(WTERMSIG(e.status), SIGSEGV) << c.what << " (SIGKILL: still running at 5 s)";
        EXPECT_EQ(e.err, "") << c.what;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Servers, CrashGuard, ::testing::Values(
    CrashCase{"a fault, the server answering", CrashCase::answers, false, false},
    CrashCase{"SIGSEGV sent, the server answering", CrashCase::answers, true, false},
    CrashCase{"a fault, the server silent", CrashCase::silent, false, false},
    CrashCase{"a fault, the server gone", CrashCase::gone, false, true},
    CrashCase{"a fault, the server hanging up 300 ms later", CrashCase::hangs_up_later, false, true}),
    testing_support::NameFromWhat());
// clang-format on

// ---- The window gone: the server asked first ------------------------------------------

struct GoneCase {
    const char* what;
    int hang_up_ms;  // after the check's request; StandInServer::never_hangs_up: it answers
    bool lost;       // the lost display's end, else the window's (code 0)
    friend std::ostream& operator<<(std::ostream& o, const GoneCase& c) { return o << c.what; }
};

class WindowGone : public ::testing::TestWithParam<GoneCase> {};

// The end once the window is gone, decided by a round trip on the probe: a
// server that shuts down destroys its windows first, then falls silent and
// drops its clients. A silent server is gone after server_answer_wait (2 s).
TEST_P(WindowGone, EndsWithCodeZeroOnlyWhenTheServerAnswers) {
    const GoneCase& c = GetParam();
    StandInServer server(c.hang_up_ms);
    ASSERT_FALSE(server.display().empty()) << "no socket for the stand-in server";
    const Ended e = run_end([&] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        end_program_on_lost_display();
        Display* probe = XOpenDisplay(server.display().c_str());
        if (!probe) _exit(98);
        keep_server_probe(probe);
        leave_for_window_gone();
    });
    ASSERT_TRUE(WIFEXITED(e.status)) << c.what << ": status " << e.status << "\n" << e.err;
    EXPECT_EQ(WEXITSTATUS(e.status), c.lost ? 1 : 0) << c.what << "\n" << e.err;
    EXPECT_EQ(e.err, c.lost ? "Tarrow Moorkeep: the connection to the X server was lost\n" : "")
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WindowGone,
    ::testing::Values(GoneCase{"a server that answers", StandInServer::never_hangs_up, false},
                      GoneCase{"a server that hangs up 300 ms after the request", 300, true},
                      GoneCase{"a server silent for good", 4000, true}),
    testing_support::NameFromWhat());

}  // namespace
}  // namespace platform::desktop
