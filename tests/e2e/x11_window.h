// Closing the game window the way a window manager does (kept apart from
// the tests: Xlib's macros clash with GoogleTest's).
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the top-level window with this title.
bool send_window_close(const std::string& display, const std::string& title);
