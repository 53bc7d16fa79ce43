// Measures the desktop program under Xvfb: start-up to the title picture,
// CPU share and resident memory in the main menu and in the frame loop
// (thread by thread, by name),
// and the time from a key press to the picture that shows its effect.
// Usage: measure_desktop PATH/TO/moorkeep [seconds per CPU sample, 10]
// Not a test: it prints figures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// posix_spawnp hands this environment on, so children see the DISPLAY that main sets.
extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The Xvfb screen is 1280 x 800 and each virtual pixel is a 4 x 4 block, making the virtual screen
// 320 x 200.
constexpr int root_w = 1280, root_h = 800, scale = 4;

// Standard output and error of the child go to /dev/null; fd3, when given, becomes descriptor 3 in
// the child. Returns 0 when the spawn fails. argv is taken by value so data() yields writable char
// pointers.
pid_t spawn(std::vector<std::string> argv, int fd3 = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, fd3, 3);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// CPU time (user + system) of a process in seconds.
double cpu_seconds(pid_t pid) {
    // The command name in parentheses may contain spaces, so fields are read after the last ')'.
    // f[0] is the state field, which makes f[11] and f[12] user and system time in clock ticks.
    // Returns 0 once the process is gone.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (rest >> field) f.push_back(field);
    if (f.size() < 13) return 0;
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A thread's name and CPU seconds.
struct ThreadCpu {
    std::string name;
    double seconds = 0;
};

// Every thread of a process now, by thread id.
std::map<std::string, ThreadCpu> thread_cpu(pid_t pid) {
    // Keyed by thread id as a string; the error-code iterator gives an empty map if the process
    // has exited.
    std::map<std::string, ThreadCpu> out;
    std::error_code error;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(dir, error)) {
        std::ifstream stat(task.path() / "stat");
        std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = s.rfind(')');
        if (close == std::string::npos || close + 2 > s.size()) continue;  // gone meanwhile
        std::istringstream rest(s.substr(close + 2));
        std::vector<std::string> f;
        std::string field;
        while (rest >> field) f.push_back(field);
        if (f.size() < 13) continue;
        std::ifstream comm(task.path() / "comm");
        ThreadCpu t;
        // comm holds the thread's name.
        std::getline(comm, t.name);
        t.seconds =
            (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
        out[task.path().filename().string()] = t;
    }
    return out;
}

// The name a thread is counted under: its own, with the main thread marked
// (threads nobody names carry the program's name too) and the numbered
// threads of a pool ("llvmpipe-3") together.
std::string group_name(const std::string& name, bool main_thread) {
    // For example "llvmpipe-3" becomes "llvmpipe-N", while "worker-" and "a-b2" stay as they are.
    if (main_thread) return name + " (main)";
    const auto dash = name.rfind('-');
    if (dash == std::string::npos || dash + 1 == name.size() ||
        name.find_first_not_of("0123456789", dash + 1) != std::string::npos)
        return name;
    return name.substr(0, dash) + "-N";
}

// VmRSS is given in kB; stol skips the spaces after the label and stops at " kB". 0 when the line
// or the process is missing.
long rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

struct Root {
    Display* d = nullptr;
    // Reads the root pixel at the centre of the block, so virtual 160,190 samples root 642,762;
    // the mask keeps the 24-bit RGB. 0 if the read fails.
    unsigned long pixel(int vx, int vy) {
        XImage* img = XGetImage(d, DefaultRootWindow(d), vx * scale + scale / 2,
                                vy * scale + scale / 2, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0;
        const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }
    // The virtual pixels of a rectangle, one value each.
    std::vector<unsigned long> area(int vx, int vy, int w, int h) {
        std::vector<unsigned long> out;
        // One read covers the whole rectangle; the loop then samples each block's centre in row
        // order. Empty on failure.
        XImage* img = XGetImage(d, DefaultRootWindow(d), vx * scale, vy * scale, w * scale,
                                h * scale, AllPlanes, ZPixmap);
        if (!img) return out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(XGetPixel(img, x * scale + scale / 2, y * scale + scale / 2) &
                              0xFFFFFF);
        XDestroyImage(img);
        return out;
    }
    // Searches only the direct children of the root for the game's title string; 0 if none
    // matches.
    Window game_window() {
        Window root_ret, parent, *children = nullptr, found = 0;
        unsigned n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(d, children[i], &name) && name) {
                    if (std::strcmp(name, "Tarrow Moorkeep") == 0) found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        return found;
    }
    // A synthetic press and release sent straight to the window, then flushed so they leave at
    // once.
    void key(Window w, KeySym sym) {
        XKeyEvent e{};
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(d, sym);
        e.type = KeyPress;
        XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
        e.type = KeyRelease;
        XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
        XFlush(d);
    }
};

// For an even count this picks the upper middle: of 20 values, the 11th smallest. 0 for none.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/moorkeep [seconds]\n", argv[0]);
        return 2;
    }
    // Defaults to 10 seconds; atof gives 0 for text that is not a number.
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t xvfb = spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, fds[1]);
    // The parent closes its copy of the write end so read sees end of file if Xvfb exits.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = clock_type::now() + 15s;
    // Xvfb writes its display number and a newline to descriptor 3; read in 100 ms polls until the
    // newline or 15 s.
    while (clock_type::now() < deadline && number.find('\n') == std::string::npos &&
           poll(&p, 1, 100) >= 0) {
        char buf[16];
        if (p.revents & POLLIN) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (number.find('\n') == std::string::npos) {
        std::fprintf(stderr, "Xvfb did not start\n");
        if (xvfb) kill(xvfb, SIGKILL);
        return 1;
    }
    // For example "1\n" gives ":1".
    const std::string display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    Root screen;
    screen.d = XOpenDisplay(display.c_str());

    int status = 1;
    const auto t0 = clock_type::now();
    const pid_t game = spawn({argv[1]});
    // Kills the game and Xvfb and closes the display; each exit after the game's spawn goes
    // through here.
    auto finish = [&](int code) {
        if (game) kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
        if (screen.d) XCloseDisplay(screen.d);
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        return code;
    };
    if (!game || !screen.d) return finish(1);

    // Start-up: until the first white pixel of "Tarrow Moorkeep" shows.
    bool title = false;
    // Polls the top-left 120 x 8 virtual pixels for pure white every millisecond, for up to 30 s;
    // the time counts from before the spawn.
    while (!title && ms_since(t0) < 30000) {
        for (auto v : screen.area(0, 0, 120, 8))
            if (v == 0xFFFFFF) title = true;
        if (!title) std::this_thread::sleep_for(1ms);
    }
    const double startup_ms = ms_since(t0);
    if (!title) {
        std::fprintf(stderr, "the title never showed\n");
        return finish(1);
    }
    const Window w = screen.game_window();

    // The CPU share of the whole program over secs; prints that of its
    // threads by name (group_name) where it is above 0.5 %.
    auto cpu_share = [&](double secs) {
        // Snapshots the total and each thread, sleeps, then takes differences. A thread born
        // during the sleep counts all of its time; one that exits is missing from the sum. The
        // result is a share of one core: 2.5 s over 10 s gives 0.25.
        const double c0 = cpu_seconds(game);
        const auto before = thread_cpu(game);
        const auto s0 = clock_type::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(secs));
        const double wall = ms_since(s0) / 1000.0;
        std::map<std::string, std::pair<double, int>> by_name;  // seconds, threads
        for (const auto& [tid, now] : thread_cpu(game)) {
            const auto was = before.find(tid);
            // The main thread's id equals the process id.
            auto& [used, threads] = by_name[group_name(now.name, tid == std::to_string(game))];
            used += now.seconds - (was == before.end() ? 0 : was->second.seconds);
            ++threads;
        }
        bool shown = false;
        for (const auto& [name, use] : by_name) {
            // Groups below 0.5 % of wall time are skipped: over 10 s they need more than 0.05 s.
            if (use.first <= 0.005 * wall) continue;
            std::printf("    %-20s %2d thread%s %5.1f %%\n", name.c_str(), use.second,
                        use.second == 1 ? " " : "s", use.first / wall * 100);
            shown = true;
        }
        if (!shown) std::printf("    (none above 0.5 %%)\n");
        return (cpu_seconds(game) - c0) / wall;
    };

    // Half a second to settle before the main menu is sampled.
    std::this_thread::sleep_for(500ms);
    std::printf("main menu threads:\n");
    const double menu_cpu = cpu_share(seconds);
    const long menu_rss = rss_kb(game);

    // Into the game: the start room's green.
    screen.key(w, XK_1);
    const auto g0 = clock_type::now();
    // Waits up to 15 s for the start room's colour at virtual 160,190.
    while (screen.pixel(160, 190) != 0x00AA00 && ms_since(g0) < 15000)
        std::this_thread::sleep_for(1ms);
    if (screen.pixel(160, 190) != 0x00AA00) {
        std::fprintf(stderr, "no game picture after \"1\"\n");
        return finish(1);
    }

    // Key to picture: the hero steps right and left; the time until the
    // hero's patch of the picture changes.
    std::vector<double> latencies;
    // Twenty presses alternate d and a so the hero steps back and forth; each is timed until the
    // 14 x 10 patch at 96,96 differs, capped at about 1000 ms. The busy loop keeps the timing
    // fine; 60 ms separate presses.
    for (int i = 0; i < 20; ++i) {
        const auto before = screen.area(96, 96, 14, 10);
        const auto k0 = clock_type::now();
        screen.key(w, i % 2 ? XK_a : XK_d);
        while (screen.area(96, 96, 14, 10) == before && ms_since(k0) < 1000) {}
        latencies.push_back(ms_since(k0));
        std::this_thread::sleep_for(60ms);
    }

    std::printf("frame loop threads:\n");
    const double game_cpu = cpu_share(seconds);
    const long game_rss = rss_kb(game);

    std::printf("start-up to title picture: %.0f ms\n", startup_ms);
    std::printf("main menu:  CPU %.1f %% of one core over %.0f s, resident %ld KB\n",
                menu_cpu * 100, seconds, menu_rss);
    std::printf("frame loop: CPU %.1f %% of one core over %.0f s, resident %ld KB\n",
                game_cpu * 100, seconds, game_rss);
    std::printf("key to picture: median %.1f ms, min %.1f ms, max %.1f ms (%zu presses)\n",
                median(latencies), *std::min_element(latencies.begin(), latencies.end()),
                *std::max_element(latencies.begin(), latencies.end()), latencies.size());
    status = 0;
    return finish(status);
}
