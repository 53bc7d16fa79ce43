#include "dialog.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "display_loss.h"

extern char** environ;

namespace platform::desktop {

std::vector<std::string> question_arguments(const std::string& title, const std::string& text) {
    return {"zenity", "--question", "--no-markup", "--no-wrap",
            "--title", title, "--text", text,
            "--ok-label", "Yes", "--cancel-label", "No"};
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
        std::string folder = folders.substr(from, colon == std::string::npos ? colon : colon - from);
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
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;  // the child, or -1
    // The child: only async-signal-safe calls from here on.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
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
        if (r < 0) return Answer::unavailable;
        if (cancel && cancel->load()) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            return Answer::unavailable;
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
        switch (run_question(question_arguments(title, text), cancel)) {
            case Answer::yes: return true;
            case Answer::no: return false;
            case Answer::unavailable: break;
        }
    }
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    return true;
}

}  // namespace platform::desktop
