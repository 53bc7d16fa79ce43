#include "start_up.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "program_end.h"

namespace platform::desktop {

void open_standard_descriptors() {
    // In turn, so that each open takes the lowest free number: the one closed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || null == fd) continue;
        ::dup2(null, fd);
        ::close(null);
    }
}

namespace {

// False when fewer than `needed` more descriptors can be opened now.
bool descriptors_free(int needed) {
    int taken[descriptors_needed * 2];
    if (needed > static_cast<int>(sizeof taken / sizeof taken[0]))
        needed = sizeof taken / sizeof taken[0];
    int n = 0;
    while (n < needed) {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0 && errno != EMFILE) needed = n;  // no standard error to copy: not known
        if (fd < 0) break;
        taken[n++] = fd;
    }
    for (int i = 0; i < n; ++i) ::close(taken[i]);
    return n == needed;
}

}  // namespace

namespace {

// The descriptors open now. Reading /proc/self/fd takes one of its own;
// with none free, each number up to the largest the system allows is
// asked about.
long descriptors_open() {
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        long n = 0;
        while (const dirent* entry = ::readdir(listing))
            if (entry->d_name[0] != '.') ++n;
        ::closedir(listing);
        return n - 1;
    }
    constexpr int largest = 1 << 20;  // the system's own ceiling, fs.nr_open
    long n = 0;
    for (int fd = 0; fd < largest; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) ++n;
    return n;
}

}  // namespace

std::optional<DescriptorShortage> descriptors_short(int needed) {
    if (descriptors_free(needed)) return std::nullopt;
    const long open = descriptors_open();
    DescriptorShortage shortage{-1, open, open + needed};
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return shortage;
    // What is needed, and at least as many as a shell gives, well below
    // where select() would break.
    const rlim_t enough = std::max<rlim_t>(1024, static_cast<rlim_t>(shortage.needed));
    if (limit.rlim_cur < enough && limit.rlim_max > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = std::min(limit.rlim_max, enough);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            if (descriptors_free(needed)) return std::nullopt;
            limit = raised;
        }
    }
    if (limit.rlim_cur != RLIM_INFINITY) shortage.limit = static_cast<long>(limit.rlim_cur);
    return shortage;
}

void give_stacks_room() {
    constexpr std::size_t room = std::size_t{8} << 20;
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur < room &&
        stack.rlim_max > stack.rlim_cur) {
        stack.rlim_cur = stack.rlim_max < room ? stack.rlim_max : room;
        ::setrlimit(RLIMIT_STACK, &stack);
    }
    pthread_attr_t attr;
    if (::pthread_getattr_default_np(&attr) != 0) return;
    std::size_t size = 0;
    if (::pthread_attr_getstacksize(&attr, &size) == 0 && size < room &&
        ::pthread_attr_setstacksize(&attr, room) == 0)
        ::pthread_setattr_default_np(&attr);
    ::pthread_attr_destroy(&attr);
}

int renderer_threads() {
    constexpr int most = 32;  // LP_MAX_THREADS
    if (const char* set = std::getenv("LP_NUM_THREADS"); set && *set) {
        char* end = nullptr;
        const long n = std::strtol(set, &end, 0);
        if (*end == '\0' && n >= 0) return static_cast<int>(std::min<long>(n, most));
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int n = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    return std::clamp(n > 0 ? n : static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)), 1, most);
}

MemoryNeed memory_needed(int threads) {
    // The least that played (title, a new game, a close) was 372 MiB of
    // address space with no renderer thread, 452 with one, 619 with 2, 724
    // with 4, 1290 with 8, 2507 with 16 and 4714 with 32; of data 55 MiB
    // with one, 172 with 8 and 300 with 16. These leave a fifth or more
    // above each.
    constexpr long mib = 1024;
    return {(448 + 160 * long{threads}) * mib, (64 + 20 * long{threads}) * mib};
}

namespace {

// Raises the soft `resource` to `need_kib` as far as the hard limit
// allows; false when it stays below.
bool limit_reaches(int resource, long need_kib, long* limit_kib) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0) return true;
    const rlim_t need = static_cast<rlim_t>(need_kib) * 1024;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= need) return true;
    if (limit.rlim_max > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = std::min(limit.rlim_max, need);
        if (::setrlimit(resource, &raised) == 0) limit = raised;
        if (limit.rlim_cur >= need) return true;
    }
    *limit_kib = static_cast<long>(limit.rlim_cur / 1024);
    return false;
}

}  // namespace

std::optional<MemoryShortage> memory_short(MemoryNeed need) {
    long limit = 0;
    if (!limit_reaches(RLIMIT_AS, need.address_space_kib, &limit))
        return MemoryShortage{"virtual memory (ulimit -v)", limit, need.address_space_kib};
    if (!limit_reaches(RLIMIT_DATA, need.data_kib, &limit))
        return MemoryShortage{"the data segment (ulimit -d)", limit, need.data_kib};
    return std::nullopt;
}

ChosenDisplay take_display(int argc, char** argv) {
    const char* named = nullptr;
    bool name_missing = false;
    for (int i = 1; i < argc; ++i) {
        const bool display = std::strcmp(argv[i], "-display") == 0;
        if (!display && std::strcmp(argv[i], "-geometry") != 0) continue;
        if (++i == argc) {
            name_missing = display;
            break;
        }
        if (display) named = argv[i];
    }
    if (named && *named) ::setenv("DISPLAY", named, 1);
    return {std::getenv("DISPLAY"), name_missing};
}

namespace {

// The line said when the display does not answer in time, made before the
// wait: the timer's handler only says it (say_line is async-signal-safe).
char g_no_answer[480];
std::size_t g_no_answer_length = 0;

void on_no_answer(int) {
    say_line({g_no_answer, g_no_answer_length});
    ::_exit(1);
}

}  // namespace

Display* open_display_within(const char* name, std::chrono::milliseconds limit) {
    const int n =
        std::snprintf(g_no_answer, sizeof g_no_answer, "the display \"%s\" does not answer", name);
    g_no_answer_length = std::min(n < 0 ? 0 : static_cast<std::size_t>(n), sizeof g_no_answer - 1);

    struct sigaction on_deadline {
    }, before{};
    on_deadline.sa_handler = on_no_answer;
    sigemptyset(&on_deadline.sa_mask);
    ::sigaction(SIGALRM, &on_deadline, &before);
    sigset_t alarm_signal, mask_before;
    sigemptyset(&alarm_signal);
    sigaddset(&alarm_signal, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarm_signal, &mask_before);

    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
    itimerval deadline{};
    deadline.it_value.tv_sec = static_cast<time_t>(us / 1000000);
    deadline.it_value.tv_usec = static_cast<suseconds_t>(us % 1000000);
    ::setitimer(ITIMER_REAL, &deadline, nullptr);
    Display* display = XOpenDisplay(name);
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);

    ::pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
    ::sigaction(SIGALRM, &before, nullptr);
    return display;
}

void refuse_to_start(const std::string& why) {
    say_line(why);
    ::_exit(1);
}

}  // namespace platform::desktop
