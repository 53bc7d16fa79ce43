// Tarrow Moorkeep on the desktop: the window on the main thread, the game on
// a thread of its own.
#include <X11/Xlib.h>
#include <GL/freeglut.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "desktop_backend.h"
#include "display_loss.h"
#include "runtime.h"
#include "sections.h"
#include "window.h"

namespace {

// Sounds and the save file live beside the program.
void enter_program_folder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) std::filesystem::current_path(exe.parent_path(), error);
}

// How long a game stuck in a blocking call may hold up the end.
constexpr std::chrono::milliseconds end_wait{2000};

}  // namespace

int main(int argc, char** argv) {
    enter_program_folder();
    XInitThreads();
    static platform::desktop::DesktopBackend backend;
    platform::desktop::end_program_on_lost_display(backend);
    glutInit(&argc, argv);

    platform::start(backend);
    platform::desktop::open_window(backend);

    std::thread game([] {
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
