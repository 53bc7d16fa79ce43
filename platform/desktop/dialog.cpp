#include "dialog.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "display_loss.h"
#include "process_signals.h"
#include "program_end.h"
#include "window.h"

extern char** environ;

namespace platform::desktop {

std::vector<std::string> question_arguments(const std::string& title, const std::string& text,
                                            unsigned long attach_to) {
    // clang-format off
    std::vector<std::string> argv = {"zenity", "--question", "--no-markup", "--no-wrap",
                                     "--title", title, "--text", text,
                                     "--ok-label", "Yes", "--cancel-label", "No"};
    // clang-format on
    if (attach_to) {
        argv.push_back("--modal");
        argv.push_back("--attach=" + std::to_string(attach_to));
    }
    return argv;
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or of its longest
// well-formed start (at least 1) as a negative number when it is broken.
int utf8_sequence(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    // clang-format off
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return -1;
    if (lead == 0xe0) low = 0xa0;       // no overlong forms
    else if (lead == 0xed) high = 0x9f;  // no surrogates
    else if (lead == 0xf0) low = 0x90;
    else if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
    // clang-format on
    for (int k = 1; k < length; ++k) {
        if (i + k >= s.size()) return -k;
        const unsigned char b = byte(i + k);
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xbf)) return -k;
    }
    return length;
}

}  // namespace

std::string box_text(const std::string& text, bool utf8_locale) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const int n = utf8_sequence(text, i);
        const std::size_t length = static_cast<std::size_t>(n < 0 ? -n : n);
        if (n == 1)
            out += text[i];
        else if (!utf8_locale)
            out += '?';
        else if (n < 0)
            out += "\xEF\xBF\xBD";  // U+FFFD
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

bool locale_is_utf8() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale) return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    return utf8;
}

namespace {

// The files argv[0] may name: itself when it holds a slash, else each
// folder of PATH in turn.
std::vector<std::string> program_candidates(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', from);
        std::string folder =
            folders.substr(from, colon == std::string::npos ? colon : colon - from);
        out.push_back((folder.empty() ? std::string(".") : folder) + "/" + name);
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return out;
}

// Starts the box as a child that the kernel ends when this thread ends,
// whatever ends it (a signal, the end of the program, a lost display):
// a box whose program is gone is never left on the screen.
pid_t start_box(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> files = program_candidates(argv[0]);
    // Ignored signals and the signal mask live on across exec: the box gets
    // the defaults (the program ignores SIGPIPE and SIGXFSZ for itself, and
    // a blocked SIGTERM would keep the box open past the program's end).
    sigset_t no_signals;
    sigemptyset(&no_signals);
    rlimit descriptors{};
    const int most_descriptors =
        getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < 65536
            ? static_cast<int>(descriptors.rlim_cur)
            : 65536;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;  // the child, or -1
    // The child: only async-signal-safe calls from here on.
    set_signal_action(SIGPIPE, SIG_DFL);
    set_signal_action(SIGXFSZ, SIG_DFL);
    sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    // Nothing of the program's reaches the box: its X connections, the
    // sound server's memory, an open save.
    if (close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < most_descriptors; ++fd) close(fd);
    for (const auto& file : files) execve(file.c_str(), args.data(), environ);
    _exit(127);  // not found: unavailable
}

}  // namespace

Answer run_question(const std::vector<std::string>& argv, const std::atomic<bool>* cancel) {
    if (argv.empty()) return Answer::unavailable;
    const pid_t pid = start_box(argv);
    if (pid < 0) return Answer::unavailable;

    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, cancel ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Answer::unavailable;
        if (cancel && cancel->load()) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            return Answer::closed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) return Answer::unavailable;
    switch (WEXITSTATUS(status)) {
        case 0: return Answer::yes;
        case 1: return Answer::no;
        default: return Answer::unavailable;
    }
}

namespace {
// zenity answers 1 ("No") also when it cannot reach the display, so the
// display is tried first.
bool display_reachable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* d = XOpenDisplay(name);
    if (!d) return false;
    guard_display(d);
    XCloseDisplay(d);
    return true;
}
}  // namespace

bool ask_continue_box(const std::string& title, const std::string& text,
                      const std::atomic<bool>* cancel) {
    if (display_reachable()) {
        const bool utf8 = locale_is_utf8();
        switch (run_question(
            question_arguments(box_text(title, utf8), box_text(text, utf8), window_x_id()),
            cancel)) {
            case Answer::yes: return true;
            case Answer::no: return false;
            case Answer::closed: return false;
            case Answer::unavailable:
                // Ended with the game, or with the display: nothing to say.
                if ((cancel && cancel->load()) || !display_reachable()) return false;
                break;
        }
    }
    // Never waiting on standard error: a full pipe nobody reads would
    // hold the game here.
    say_text(title + "\n" + text + "\n");
    return true;
}

}  // namespace platform::desktop
