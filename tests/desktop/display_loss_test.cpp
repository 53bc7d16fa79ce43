// The end on a lost X server when the game thread finds it: the error box
// checks the display first, and the server may die right then. Each case
// runs in a child process through the real handlers, against a stand-in X
// server that hangs up as soon as the connection is set up.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_backend.h"
#include "dialog.h"
#include "display_loss.h"
#include "program_end.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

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

// An X server on an abstract socket: every client gets a valid connection,
// and the connection is cut at its first request.
class VanishingServer {
public:
    VanishingServer() {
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
    ~VanishingServer() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    const std::string& display() const { return display_; }

private:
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
                    std::uint8_t request[4];
                    (void)!read(client, request, sizeof request);  // the first request
                }
            }
            close(client);
        }
    }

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
    VanishingServer server;
    ASSERT_FALSE(server.display().empty()) << "no socket for the stand-in server";
    int ready[2], output[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
    // The wait for a game that does not stop is 1.5 s; the game thread is
    // the one that stops, so none of it is spent.
    EXPECT_LT(ms.count(), 1000) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Finders, GameThreadFindsTheLoss,
                         ::testing::Values(LossCase{"the game thread alone", false},
                                           LossCase{"the game thread after the window", true}),
                         testing_support::NameFromWhat());

}  // namespace
}  // namespace platform::desktop
