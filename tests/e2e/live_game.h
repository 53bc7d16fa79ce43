// The fixtures of the end-to-end tests: the real program started in a
// fresh Xvfb, its pictures taken and compared pixel for pixel, and a copy
// of it whose "2 - Load game" opens the error box.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform.h"
#include "runtime.h"
#include "support/child.h"
#include "support/full_pipe.h"
#include "support/left_behind.h"
#include "x11_window.h"

extern char** environ;

namespace e2e {

using testing_support::make_full_pipe;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

constexpr int root_width = 1280;  // four screen pixels to a virtual pixel
constexpr int root_height = 800;
constexpr int scale = root_width / platform::screen_width;
// The program ends in some 15-35 ms once the X server has gone. On a busy
// machine the kernel alone may take a quarter of a second to take down a
// process of this many threads (a game in play killed outright takes
// 13-255 ms with every core busy), the box's as well as the game's. 1.2 s
// holds there, and still fails the 1.5 s that a game which never stops
// would take.
constexpr std::chrono::milliseconds lost_display_end{1200};

// ---- Processes ---------------------------------------------------------------

// Forks a child that dies with this test program (testing_support::die_with),
// runs `setup` in it (async-signal-safe calls only; false ends the child
// with 125) and executes `path`; 127 when that fails. The pid, or 0.
template <class Setup>
pid_t start_dying_with_test(const char* path, char* const argv[], char* const env[],
                            Setup&& setup) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        testing_support::die_with(parent);
        if (!setup()) ::_exit(125);
        // Again: a change of user in `setup` clears it.
        testing_support::die_with(parent);
        ::execve(path, argv, env);
        ::_exit(127);
    }
    return pid > 0 ? pid : 0;
}

// The file that PATH leads `name` to, as the shell would find it ("" for
// none); a name with a '/' is itself.
inline std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string file = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

struct Process {
    pid_t pid = 0;
    std::optional<int> exit_code;  // once it has ended

    // `env`: "NAME=value" entries set for the process on top of this one's.
    // Standard input is /dev/null, standard output and error go to
    // `output`, and `fd3` (when given) is its descriptor 3. It dies with
    // this test program.
    static Process start(const std::vector<std::string>& argv, const std::string& display,
                         const fs::path& output, int fd3 = -1,
                         const std::vector<std::string>& env = {}) {
        std::vector<std::string> env_strings;
        std::vector<std::string> set = env;
        if (!display.empty()) set.push_back("DISPLAY=" + display);
        const auto overridden = [&](const char* entry) {
            for (const auto& e : set)
                if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
            return std::strncmp(entry, "DISPLAY=", 8) == 0;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) env_strings.emplace_back(*e);
        env_strings.insert(env_strings.end(), set.begin(), set.end());
        std::vector<char*> env_list, args;
        for (auto& s : env_strings) env_list.push_back(s.data());
        env_list.push_back(nullptr);
        std::vector<std::string> argv_copy = argv;
        for (auto& s : argv_copy) args.push_back(s.data());
        args.push_back(nullptr);
        Process p;
        const std::string path = argv.empty() ? "" : program_path(argv[0]);
        if (path.empty()) return p;
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (null >= 0 && out >= 0)
            p.pid = start_dying_with_test(path.c_str(), args.data(), env_list.data(), [&] {
                return ::dup2(null, 0) == 0 && ::dup2(out, 1) == 1 && ::dup2(out, 2) == 2 &&
                       (fd3 < 0 || ::dup2(fd3, 3) == 3);
            });
        if (null >= 0) ::close(null);
        if (out >= 0) ::close(out);
        return p;
    }

    bool running() {
        if (!pid || exit_code) return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }

    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        const auto deadline = clock_type::now() + limit;
        while (running() && clock_type::now() < deadline) std::this_thread::sleep_for(10ms);
        running();
        return exit_code;
    }

    void kill_now() {
        if (running()) {
            ::kill(pid, SIGKILL);
            wait_exit(5s);
        }
    }
};

// Runs a short command to its end (bounded); true when it exited 0.
inline bool run(const std::vector<std::string>& argv, const std::string& display,
                const fs::path& log) {
    Process p = Process::start(argv, display, log);
    if (!p.pid) return false;
    auto code = p.wait_exit(10s);
    if (!code) p.kill_now();
    return code && *code == 0;
}

// How a launcher starts the program, beyond Process::start.
struct Launch {
    std::vector<std::string> set;        // "NAME=value", on top of this process's
    std::vector<std::string> args{};     // after the program's name
    bool display_in_environment = true;  // DISPLAY: the test's X server; else unset
    std::vector<std::string> unset{};    // names
    std::vector<int> closed{};           // of descriptors 0-2, left closed
    int stderr_fd = -1;                  // standard error; else the log, as standard output
    bool ignore_sigchld = false;
    bool as_nobody = false;     // uid and gid 65534 (when this test runs as root)
    long nproc = -1;            // RLIMIT_NPROC, when not negative
    rlim_t stack_kib = 0;       // 0: as it is
    rlim_t stack_hard_kib = 0;  // 0: stack_kib
    rlim_t open_files = 0;      // 0: as it is

    rlim_t open_files_hard = 0;         // 0: open_files
    int inherited = 0;                  // descriptors on /dev/null left open above 2
    rlim_t address_space_kib = 0;       // RLIMIT_AS; 0: as it is
    rlim_t address_space_hard_kib = 0;  // 0: address_space_kib
    rlim_t data_kib = 0;                // RLIMIT_DATA; 0: as it is
    rlim_t data_hard_kib = 0;           // 0: data_kib
};

// Starts `program` as a launcher would: fork, set up, exec. Standard input
// is /dev/null, standard output and error go to `log` (those not closed),
// and no other descriptor of this test reaches it. Everything is made
// before the fork: the child only makes async-signal-safe calls. It dies
// with this test program.
inline Process launch(const std::string& program, const Launch& how, const std::string& display,
                      const fs::path& log) {
    std::vector<std::string> env_strings;
    const auto dropped = [&](const char* entry) {
        if (std::strncmp(entry, "DISPLAY=", 8) == 0) return true;
        for (const auto& name : how.unset)
            if (std::strncmp(entry, (name + "=").c_str(), name.size() + 1) == 0) return true;
        for (const auto& e : how.set)
            if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!dropped(*e)) env_strings.emplace_back(*e);
    env_strings.insert(env_strings.end(), how.set.begin(), how.set.end());
    if (how.display_in_environment) env_strings.push_back("DISPLAY=" + display);
    std::vector<char*> env, argv;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_strings = {program};
    arg_strings.insert(arg_strings.end(), how.args.begin(), how.args.end());
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (null < 0 || out < 0) {
        if (null >= 0) ::close(null);
        if (out >= 0) ::close(out);
        return {};
    }
    const bool drop = how.as_nobody && ::getuid() == 0;
    const rlimit stack{how.stack_kib * 1024,
                       (how.stack_hard_kib ? how.stack_hard_kib : how.stack_kib) * 1024};
    const rlimit files{how.open_files, how.open_files_hard ? how.open_files_hard : how.open_files};
    const auto in_kib = [](rlim_t soft, rlim_t hard) {
        const rlim_t top = hard ? hard : soft;
        return rlimit{soft * 1024, top == RLIM_INFINITY ? RLIM_INFINITY : top * 1024};
    };
    const rlimit address_space = in_kib(how.address_space_kib, how.address_space_hard_kib);
    const rlimit data = in_kib(how.data_kib, how.data_hard_kib);
    const rlimit threads{static_cast<rlim_t>(how.nproc), static_cast<rlim_t>(how.nproc)};
    Process p;
    p.pid = start_dying_with_test(argv[0], argv.data(), env.data(), [&] {
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(how.stderr_fd >= 0 ? how.stderr_fd : out, 2);
        ::close_range(3, ~0U, 0);
        for (int i = 0; i < how.inherited; ++i)
            if (::fcntl(0, F_DUPFD, 3) < 0) return false;
        for (const int fd : how.closed) ::close(fd);
        if (how.ignore_sigchld) ::signal(SIGCHLD, SIG_IGN);
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return false;
        if (how.stack_kib && ::setrlimit(RLIMIT_STACK, &stack) != 0) return false;
        if (how.open_files && ::setrlimit(RLIMIT_NOFILE, &files) != 0) return false;
        if (how.nproc >= 0 && ::setrlimit(RLIMIT_NPROC, &threads) != 0) return false;
        if (how.address_space_kib && ::setrlimit(RLIMIT_AS, &address_space) != 0) return false;
        if (how.data_kib && ::setrlimit(RLIMIT_DATA, &data) != 0) return false;
        return true;
    });
    ::close(null);
    ::close(out);
    return p;
}

// ---- The picture -------------------------------------------------------------

struct Shot {
    std::vector<unsigned char> rgb;  // root_width * root_height * 3
    bool ok() const { return rgb.size() == static_cast<std::size_t>(root_width) * root_height * 3; }
    // The colour at the centre of virtual pixel (x, y), shown at `k` screen
    // pixels to one from the top left.
    platform::Rgb at(int x, int y, int k = scale) const {
        const std::size_t i = (static_cast<std::size_t>(y * k + k / 2 + origin_y) * root_width +
                               x * k + k / 2 + origin_x) *
                              3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Where the picture's top left is on the screen (a window that freeglut
    // has put back from full screen may stand a pixel off the corner).
    int origin_x = 0, origin_y = 0;
    // Colours in the screen's top left that are neither black nor white:
    // what smoothing makes of white text on black.
    int blended() const {
        int n = 0;
        for (int y = 0; y < 48 * scale; ++y)
            for (int x = 0; x < 200 * scale; ++x) {
                const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * root_width + x) * 3];
                const bool black = !p[0] && !p[1] && !p[2];
                const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
                if (!black && !white) ++n;
            }
        return n;
    }
};

inline bool same(platform::Rgb a, platform::Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// ---- The expected pictures -------------------------------------------------------

// The title screen as the runtime draws it, from a headless run.
inline platform::Pixels title_reference() {
    platform::HeadlessBackend headless;
    game::reset_state();
    platform::start(headless);
    game::title_screen();
    return platform::screen_pixels();
}

// ---- The fixture ---------------------------------------------------------------

inline bool shows_title(const Shot& s, const platform::Pixels& title);

class LiveGame : public ::testing::Test {
protected:
    fs::path dir;
    Process xvfb, game;
    std::string display;
    std::vector<std::string> game_env;  // set for the game on top of this process's

    void SetUp() override {
        // The folders of test programs that died before their TearDown.
        testing_support::remove_left_behind("moorkeep-e2e-");
        dir = fs::temp_directory_path() / ("moorkeep-e2e-" + std::to_string(getpid()));
        fs::create_directories(dir);
        start_xvfb();
    }

    // A fresh X server (after one has been killed).
    void start_xvfb() {
        xvfb.kill_now();
        xvfb = Process{};
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string size =
            std::to_string(root_width) + "x" + std::to_string(root_height) + "x24";
        // Xvfb chooses a free display number itself and writes it to fd 3.
        xvfb = Process::start({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"},
                              "", dir / "xvfb.log", fds[1]);
        close(fds[1]);
        ASSERT_NE(xvfb.pid, 0) << "Xvfb did not start";
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = clock_type::now() + 15s;
        while (clock_type::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) > 0) {
                char buf[16];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                number.append(buf, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display number";
        display = ":" + number.substr(0, number.find('\n'));
    }

    void TearDown() override {
        game.kill_now();
        xvfb.kill_now();
        std::error_code e;
        fs::remove_all(dir, e);
    }

    void start_game() {
        game = Process::start({MOORKEEP_BINARY}, display, dir / "game.log", -1, game_env);
        ASSERT_NE(game.pid, 0);
    }

    Shot shot() {
        Shot s;
        const fs::path file = dir / "shot.rgb";
        fs::remove(file);
        if (!run({"import", "-window", "root", "-depth", "8", "rgb:" + file.string()}, display,
                 dir / "import.log"))
            return s;
        std::ifstream in(file, std::ios::binary);
        s.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return s;
    }

    // Takes pictures until one satisfies `good`; the last picture taken.
    Shot wait_for_picture(const std::function<bool(const Shot&)>& good, std::chrono::seconds limit,
                          bool* met) {
        const auto deadline = clock_type::now() + limit;
        Shot s;
        *met = false;
        while (clock_type::now() < deadline) {
            s = shot();
            if (s.ok() && good(s)) {
                *met = true;
                break;
            }
            if (!game.running()) break;
            std::this_thread::sleep_for(20ms);
        }
        return s;
    }

    bool key(const std::string& keys) {
        return run({"xdotool", "key", "--delay", "30", keys}, display, dir / "xdotool.log");
    }

    // Polls the colour of one virtual pixel (quicker than whole pictures)
    // until it is `colour`; false when the time is up or the game ended.
    bool wait_for_pixel(int x, int y, platform::Rgb colour, std::chrono::seconds limit) {
        const long want = colour.r << 16 | colour.g << 8 | colour.b;
        const auto deadline = clock_type::now() + limit;
        while (clock_type::now() < deadline && game.running()) {
            if (root_pixel(display, x * scale + scale / 2, y * scale + scale / 2) == want)
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Several key presses with `delay_ms` between them (0: as fast as
    // xdotool can).
    bool keys(const std::vector<std::string>& presses, int delay_ms) {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delay_ms)};
        argv.insert(argv.end(), presses.begin(), presses.end());
        return run(argv, display, dir / "xdotool.log");
    }

    // Starts the game by launch().
    void launch_game(const Launch& how, const std::string& program = MOORKEEP_BINARY) {
        game = launch(program, how, display, dir / "game.log");
        ASSERT_NE(game.pid, 0);
    }

    // The title screen, or false when the game ended first or the time is up.
    bool wait_for_title(std::chrono::seconds limit = 30s) {
        bool met = false;
        const platform::Pixels title = title_reference();
        wait_for_picture([&](const Shot& s) { return shows_title(s, title); }, limit, &met);
        return met;
    }

    // Starts the game and waits for its title screen. A start that a busy
    // machine refused because the live server did not answer the display
    // check in its 4 s is made again, at most twice.
    void start_at_title(const std::string& program = MOORKEEP_BINARY,
                        const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = game_env;
        all.insert(all.end(), env.begin(), env.end());
        bool titled = false;
        for (int attempt = 0; attempt < 3 && !titled; ++attempt) {
            if (attempt > 0 && !(game.exit_code == 1 && xvfb.running() && display_unanswered()))
                break;
            game = Process::start({program}, display, dir / "game.log", -1, all);
            ASSERT_NE(game.pid, 0);
            titled = wait_for_title();
        }
        ASSERT_TRUE(titled) << "the title screen never showed\n" << log();
    }

    // True when the game's last line says that the display did not answer.
    bool display_unanswered() {
        const std::string said = log();
        const std::string line =
            "Tarrow Moorkeep: the display \"" + display + "\" does not answer\n";
        return said.size() >= line.size() &&
               said.compare(said.size() - line.size(), line.size(), line) == 0;
    }

    // Presses "1" and waits for the green of the start room.
    void start_new_game() {
        ASSERT_TRUE(key("1"));
        bool met = false;
        const auto& pal = platform::palette();
        wait_for_picture([&](const Shot& s) { return same(s.at(160, 190), pal[2]); }, 15s, &met);
        ASSERT_TRUE(met) << "no game picture after \"1\"\n" << log();
    }

    // Presses Pause and waits until the picture stands still.
    void pause_game() {
        ASSERT_TRUE(key("Pause"));
        bool met = false;
        Shot previous = shot();
        wait_for_picture(
            [&](const Shot& now) {
                const bool still = now.rgb == previous.rgb;
                previous = now;
                return still;
            },
            10s, &met);
        ASSERT_TRUE(met) << "the picture did not stand still after Pause";
    }

    // Ends the X server by `signal` (SIGKILL: it dies; SIGTERM: it shuts
    // down, destroying its windows before it drops its clients) and waits
    // up to `limit` for the game to end: the time it took, or nothing (the
    // game is then killed). The time runs from the server's end, once its
    // process is seen gone (the kernel's taking it down on a busy machine
    // is not the game's).
    std::optional<std::chrono::milliseconds> lose_display(std::chrono::milliseconds limit,
                                                          int signal = SIGKILL) {
        if (::kill(xvfb.pid, signal) != 0) return std::nullopt;
        if (!xvfb.wait_exit(10s)) {
            game.kill_now();
            return std::nullopt;
        }
        const auto gone = clock_type::now();
        const auto code = game.wait_exit(limit);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - gone);
        if (code) return ms;
        game.kill_now();
        return std::nullopt;
    }

    // What a window manager sends when the close button is pressed.
    bool close_window() { return send_window_close(display, "Tarrow Moorkeep"); }

    std::string log() {
        std::ifstream in(dir / "game.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // For a failure: the game's code (-1: still running) and what it said.
    std::string code_and_log() {
        return "code " + std::to_string(game.exit_code ? *game.exit_code : -1) + "\n" + log();
    }
};

inline int mismatches(const Shot& s, const platform::Pixels& want, int y_from, int y_to,
                      int k = scale) {
    const auto& pal = platform::palette();
    int bad = 0;
    for (int y = y_from; y < y_to; ++y)
        for (int x = 0; x < platform::screen_width; ++x)
            if (!same(s.at(x, y, k), pal[want[y * platform::screen_width + x]])) ++bad;
    return bad;
}

// ASCII art of the shot's pixels around (x0, y0), for failure messages.
inline std::string art(const Shot& s, int x0, int y0, int w, int h, int k = scale) {
    const auto& pal = platform::palette();
    std::string out;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            char c = '?';
            for (int i = 0; i < 16; ++i)
                if (same(s.at(x, y, k), pal[i])) c = "0123456789abcdef"[i];
            out += c;
        }
        out += '\n';
    }
    return out;
}

inline bool shows_title(const Shot& s, const platform::Pixels& title) {
    return mismatches(s, title, 0, platform::screen_height) == 0;
}

// The children of `parent` whose program is `name`.
inline std::vector<pid_t> children_named(pid_t parent, const std::string& name) {
    std::vector<pid_t> out;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator("/proc", e)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        std::istringstream rest(stat.substr(close + 1));
        rest >> state >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == name)
            out.push_back(std::stoi(pid));
    }
    return out;
}

// ---- The error box ------------------------------------------------------------------

// A copy of the program in a folder of its own whose save file is a folder:
// "2 - Load game" then opens the error box (zenity), which waits for an
// answer. The copy is removed while the game runs.
class ErrorBox : public LiveGame {
protected:
    pid_t box = 0;

    void SetUp() override {
        LiveGame::SetUp();
        // Orphans come to this process, so the box can be seen to end.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        TearDownBox();
        LiveGame::TearDown();
    }
    void TearDownBox() {
        if (box > 0) {
            ::kill(box, SIGKILL);
            waitpid(box, nullptr, 0);
        }
        box = 0;
    }

    // `file_name`: what the copy of the program is called; the box's title
    // must end in `title_end`. `how`: started by launch() instead, the copy
    // kept and the title not looked at.
    void open_box(const std::string& file_name = "moorkeep",
                  const std::string& title_end = " - moorkeep",
                  const std::optional<Launch>& how = std::nullopt) {
        if (!fs::exists("/usr/bin/zenity") && !fs::exists("/usr/local/bin/zenity"))
            GTEST_SKIP() << "no zenity";
        const fs::path folder = dir / "game";
        fs::create_directories(folder / "trmkp.dat");
        const fs::path program = folder / file_name;
        fs::copy_file(MOORKEEP_BINARY, program);
        if (how) {
            launch_game(*how, program.string());
            if (HasFatalFailure()) return;
            ASSERT_TRUE(wait_for_title()) << "the title screen never showed, " << code_and_log();
        } else {
            start_at_title(program.string());
            if (HasFatalFailure()) return;
            fs::remove(program);
        }
        ASSERT_TRUE(key("2"));
        FoundWindow w;
        const auto deadline = clock_type::now() + 30s;
        while (!(w = find_window(display, "Unhandled Error #")).found &&
               clock_type::now() < deadline && game.running())
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(w.found) << "no error box\n" << log();
        // The name the program was started by, not the removed file's link.
        if (!how) {
            const std::size_t dash = w.title.find(" - ");
            ASSERT_NE(dash, std::string::npos) << w.title;
            EXPECT_EQ(w.title.substr(dash), title_end) << w.title;
        }
        const auto boxes = children_named(game.pid, "zenity");
        ASSERT_EQ(boxes.size(), 1u);
        box = boxes[0];
    }

    // True once the box's process has ended and its window is gone.
    bool box_gone(std::chrono::seconds limit) {
        const auto deadline = clock_type::now() + limit;
        while (box > 0 && clock_type::now() < deadline) {
            const pid_t r = waitpid(box, nullptr, WNOHANG);
            // ECHILD: the game itself had already taken the box's end.
            if (r == box ||
                (r < 0 && errno == ECHILD && !fs::exists("/proc/" + std::to_string(box))))
                box = 0;
            else
                std::this_thread::sleep_for(10ms);
        }
        return box == 0;
    }

    // True once no error box window is on the screen: the X server takes a
    // window away only when it has seen its client's connection close,
    // which may come after the client's end.
    bool box_window_gone(std::chrono::seconds limit) {
        const auto deadline = clock_type::now() + limit;
        while (find_window(display, "Unhandled Error #").found) {
            if (clock_type::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
};

}  // namespace e2e
