#include "dialog.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform::desktop {

std::vector<std::string> question_arguments(const std::string& title, const std::string& text) {
    return {"zenity", "--question", "--no-markup", "--no-wrap",
            "--title", title, "--text", text,
            "--ok-label", "Yes", "--cancel-label", "No"};
}

Answer run_question(const std::vector<std::string>& argv, const std::atomic<bool>* cancel) {
    if (argv.empty()) return Answer::unavailable;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return Answer::unavailable;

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
