// The game window (freeglut, on the main thread): shows the newest picture
// about 60 times a second, turns key events into key-ring entries and
// carries out the platform's own keys.
#pragma once

#include "desktop_backend.h"

typedef struct _XDisplay Display;

namespace platform::desktop {

constexpr int window_width = 640;
constexpr int window_height = 400;

// Sets the program's own handlers for X errors, for a lost X server and for
// freeglut's errors, before the first X connection is opened: Xlib's and
// freeglut's own end is exit(1) from inside the library.
void install_x_handlers();
// The codes of GLX's errors, asked of the server on `display` (the display
// check's connection) before the window is made: the error handler may
// not ask.
void learn_glx_errors(Display* display);

// What an X error says about the game, from the facts of the error and of
// the connection it came on.
struct XErrorFacts {
    int error_code = 0;
    unsigned long resource = 0;
    int glx_first_error = 0;    // 0: GLX's error codes are not known
    unsigned long window = 0;   // the game's window, 0 until it is known
    unsigned long id_base = 0;  // the connection's own resource ids:
    unsigned long id_mask = 0;  //   id_base | n, n within id_mask
};
// GLX's errors GLXBadDrawable and GLXBadWindow, counted from the
// extension's first error (GLX protocol).
inline constexpr int glx_bad_drawable = 2;
inline constexpr int glx_bad_window = 12;
enum class XErrorMeaning {
    window_gone,  // about the game's window or its GL drawable: the window is gone
    other,        // anything else: a fault
};
XErrorMeaning classify_x_error(const XErrorFacts& facts);

// glutInit must have been called. Creates the window titled "Tarrow Moorkeep".
void open_window(DesktopBackend& backend);
// The X id of the game's window, 0 before it is made (any thread).
unsigned long window_x_id();
// Runs the event loop. The window closed, an end key, the game finished
// and the window destroyed end the program from inside it (program_end.h),
// so that freeglut never takes its windows and contexts down.
void run_window();

}  // namespace platform::desktop
