// Tarrow Moorkeep on the desktop: the window on the main thread, the game on
// a thread of its own.
#include <X11/Xlib.h>
#include <GL/freeglut.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "desktop_backend.h"
#include "display_loss.h"
#include "process_signals.h"
#include "program_folder.h"
#include "runtime.h"
#include "sections.h"
#include "window.h"

namespace {

[[noreturn]] void refuse_to_start(const std::string& why) {
    std::fprintf(stderr, "Tarrow Moorkeep: %s\n", why.c_str());
    std::exit(1);
}

// Sounds and the save file live beside the program: its folder becomes the
// current folder, or the program does not start.
void enter_program_folder(const char* argv0) {
    const int folder =
        platform::desktop::open_program_folder(platform::desktop::running_program_place(argv0));
    if (folder < 0 || ::fchdir(folder) != 0)
        refuse_to_start(
            "cannot find the folder of the program, where its sounds and save file are");
    ::close(folder);
}

// The display freeglut will open: the one after -display, else $DISPLAY.
const char* display_name(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0) return argv[i + 1];
    return std::getenv("DISPLAY");
}

// Without a display there is no game: the program says so in its own words
// and ends, before the sound output is opened and before freeglut speaks.
// The connection is kept until the window has its own: an X server with no
// client left resets, and would refuse the window for a moment.
Display* require_display(int argc, char** argv) {
    const char* name = display_name(argc, argv);
    if (!name || !*name) refuse_to_start("DISPLAY is not set");
    Display* display = XOpenDisplay(name);
    if (!display) refuse_to_start(std::string("cannot open the display \"") + name + "\"");
    return display;
}

// How long a game stuck in a blocking call may hold up the end.
constexpr std::chrono::milliseconds end_wait{2000};

}  // namespace

int main(int argc, char** argv) {
    platform::ignore_write_signals();
    enter_program_folder(argc > 0 ? argv[0] : nullptr);
    XInitThreads();
    Display* display_check = require_display(argc, argv);
    static platform::desktop::DesktopBackend backend;
    platform::desktop::end_program_on_lost_display(backend);
    glutInit(&argc, argv);

    platform::start(backend);
    platform::desktop::open_window(backend);
    XCloseDisplay(display_check);

    std::thread game([] {
        pthread_setname_np(pthread_self(), "game");
        platform::desktop::mark_game_thread();
        platform::run_program([] { game::run_game(); });
        backend.game_finished();
    });

    platform::desktop::run_window();
    backend.request_stop();
    const bool finished = backend.wait_game_finished(end_wait);
    backend.sound_stop_all();
    if (!finished) {
        // The game is stuck in a call that does not come back; end anyway.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    game.join();
    platform::abandon_files();
    return 0;
}
