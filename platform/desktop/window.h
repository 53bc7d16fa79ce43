// The game window (freeglut, on the main thread): shows the newest picture
// about 60 times a second, turns key events into key-ring entries and
// carries out the platform's own keys.
#pragma once

#include "desktop_backend.h"

namespace platform::desktop {

constexpr int window_width = 640;
constexpr int window_height = 400;

// glutInit must have been called. Creates the window titled "Tarrow Moorkeep".
void open_window(DesktopBackend& backend);
// The X id of the game's window, 0 before it is made (any thread).
unsigned long window_x_id();
// Runs the event loop until the window is closed, an end key is pressed or
// the game has finished.
void run_window();

}  // namespace platform::desktop
