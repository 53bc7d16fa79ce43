#include "program_end.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "process_signals.h"
#include "runtime.h"

namespace platform::desktop {
namespace {

std::atomic<GameStop*> g_game{nullptr};
std::atomic<bool> g_game_started{false};
std::atomic<bool> g_ending{false};
volatile sig_atomic_t g_end_code = 0;
thread_local bool t_game_thread = false;

extern "C" void end_now(int) { ::_exit(g_end_code); }

// The bound of the end: a timer whose signal ends the process with the
// code decided, however the orderly part is held up. No thread is needed
// for it (the end may come because none could be started).
void arm_end_timer(int code) {
    g_end_code = code;
    set_signal_action(SIGALRM, end_now);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval timer{};
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(end_bound).count();
    timer.it_value.tv_sec = static_cast<time_t>(us / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(us % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

[[noreturn]] void wait_for_the_end() {
    for (;;) ::pause();
}

}  // namespace

void end_stops_game(GameStop& game) { g_game = &game; }

void mark_game_thread() {
    t_game_thread = true;
    g_game_started = true;
}

bool program_ending() { return g_ending.load(); }

void leave_program(int code, std::string_view line) {
    const bool first = !g_ending.exchange(true);
    if (first) {
        arm_end_timer(code);
        if (!line.empty()) say_line(line);
    }
    GameStop* game = g_game.load();
    if (t_game_thread) {
        // Found by the game itself: it stops here as at its next step.
        platform::abandon_files();
        if (first) ::_exit(code);
        if (game) game->game_finished();
        wait_for_the_end();
    }
    if (!first) wait_for_the_end();
    if (game) {
        game->request_stop();  // also takes the error box down
        // No game thread yet: nothing to wait for.
        if (g_game_started.load() && game->wait_game_finished(game_stop_wait))
            platform::abandon_files();
    }
    ::_exit(code);
}

void say_text(std::string_view text) {
    const char* data = text.data();
    const std::size_t length = text.size();
    // A socket (a journal) takes a send that does not wait.
    if (::send(STDERR_FILENO, data, length, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0 || errno != ENOTSOCK)
        return;
    // Anything else through a description of its own that does not wait
    // (standard error's own is shared with the launcher: its flags stay).
    const int fd =
        ::open("/proc/self/fd/2", O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::write(fd, data, length);
        ::close(fd);
        return;
    }
    // No such name (no /proc, a pipe without a reader): only if it takes
    // the text now.
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP)))
        (void)!::write(STDERR_FILENO, data, length);
}

void say_line(std::string_view text) {
    static constexpr std::string_view head = "Tarrow Moorkeep: ";
    char line[512];
    const std::size_t room = sizeof line - head.size() - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(line, head.data(), head.size());
    std::memcpy(line + head.size(), text.data(), n);
    line[head.size() + n] = '\n';
    say_text({line, head.size() + n + 1});
}

}  // namespace platform::desktop
