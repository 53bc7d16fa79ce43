// Tarrow Moorkeep on the desktop: the window on the main thread, the game on
// a thread of its own.
#include <X11/Xlib.h>
#include <GL/freeglut.h>
#include <errno.h>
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
#include "start_up.h"
#include "window.h"

namespace {

using platform::desktop::refuse_to_start;

// Before any library's constructor can open a file: the descriptors 0-2
// that the launcher closed are taken first (on /dev/null).
void take_standard_descriptors(int, char**, char**) {
    platform::desktop::open_standard_descriptors();
}
__attribute__((section(".preinit_array"),
               used)) void (*const preinit_descriptors)(int, char**,
                                                        char**) = take_standard_descriptors;

// Too few descriptors for the program's files and connections would show
// as a failure somewhere else (no folder, no display): named as it is.
void require_descriptors() {
    if (const auto shortage = platform::desktop::descriptors_short())
        refuse_to_start("too few file descriptors: the limit of open files (ulimit -n) is " +
                        std::to_string(shortage->limit) + ", the game needs " +
                        std::to_string(shortage->needed) + " (" +
                        std::to_string(platform::desktop::descriptors_needed) + " more than the " +
                        std::to_string(shortage->open) + " open at its start)");
}

// Under a memory limit too low for the renderer and the threads, the
// libraries would crash or lose the server's connection: named as it is.
void require_memory() {
    if (const auto shortage = platform::desktop::memory_short())
        refuse_to_start("too little memory: the limit of " + std::string(shortage->name) + " is " +
                        std::to_string(shortage->limit_kib) + " KiB, the game needs " +
                        std::to_string(shortage->needed_kib) + " KiB");
}

// Sounds and the save file live beside the program: its folder becomes the
// current folder, or the program does not start.
void enter_program_folder(const char* argv0) {
    const int folder =
        platform::desktop::open_program_folder(platform::desktop::running_program_place(argv0));
    if (folder < 0 && (errno == EMFILE || errno == ENFILE))
        refuse_to_start(std::string("cannot find the folder of the program: ") +
                        std::strerror(errno));
    if (folder < 0 || ::fchdir(folder) != 0)
        refuse_to_start(
            "cannot find the folder of the program, where its sounds and save file are");
    ::close(folder);
}

// Without a display there is no game: the program says so in its own words
// and ends, before the sound output is opened and before freeglut speaks.
// The connection stays open for the whole run as the program's own probe
// of the server (display_loss.h); until the window has its own, it also
// keeps an X server with no client left from resetting, which would refuse
// the window for a moment.
Display* require_display(int argc, char** argv) {
    const auto [name, name_missing] = platform::desktop::take_display(argc, argv);
    if (name_missing) refuse_to_start("-display is not followed by the name of a display");
    if (!name || !*name) refuse_to_start("DISPLAY is not set");
    Display* display = platform::desktop::open_display_within(name);
    if (!display) refuse_to_start(std::string("cannot open the display \"") + name + "\"");
    return display;
}

}  // namespace

int main(int argc, char** argv) {
    // Done already before the libraries' constructors; again in case this
    // main is linked without that entry.
    platform::desktop::open_standard_descriptors();
    platform::reset_inherited_signals();
    platform::ignore_write_signals();
    platform::desktop::give_stacks_room();
    require_descriptors();
    require_memory();
    enter_program_folder(argc > 0 ? argv[0] : nullptr);
    XInitThreads();
    platform::desktop::install_x_handlers();
    Display* display_check = require_display(argc, argv);
    platform::desktop::learn_glx_errors(display_check);
    platform::desktop::keep_server_probe(display_check);
    static platform::desktop::DesktopBackend backend;
    platform::desktop::end_stops_game(backend);
    platform::desktop::lost_display_explains_crashes(ConnectionNumber(display_check));
    glutInit(&argc, argv);

    platform::start(backend);
    try {
        platform::desktop::open_window(backend);
        platform::desktop::library_crashes_are_crashes();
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
