// Tarrow Moorkeep on the desktop: the window on the main thread, the game on
// a thread of its own.
#include <X11/Xlib.h>
#include <GL/freeglut.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "desktop_backend.h"
#include "display_loss.h"
#include "process_signals.h"
#include "program_end.h"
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

}  // namespace

int main(int argc, char** argv) {
    platform::ignore_write_signals();
    enter_program_folder(argc > 0 ? argv[0] : nullptr);
    XInitThreads();
    platform::desktop::install_x_handlers();
    Display* display_check = require_display(argc, argv);
    static platform::desktop::DesktopBackend backend;
    platform::desktop::end_stops_game(backend);
    platform::desktop::lost_display_explains_crashes(ConnectionNumber(display_check));
    glutInit(&argc, argv);

    platform::start(backend);
    try {
        platform::desktop::open_window(backend);
        platform::desktop::library_crashes_are_crashes();
        XCloseDisplay(display_check);
        std::thread([] {
            pthread_setname_np(pthread_self(), "game");
            platform::desktop::mark_game_thread();
            platform::run_program([] { game::run_game(); });
            backend.game_finished();
        }).detach();
    } catch (const std::system_error& e) {
        // A thread or process limit.
        platform::desktop::leave_program(1, std::string("cannot start its threads: ") + e.what());
    }

    // Every end leaves from inside the window's loop (window.h); nothing is
    // taken down on the way out.
    platform::desktop::run_window();
    platform::desktop::leave_program(0);
}
