#include "window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display_loss.h"
#include "display_mode.h"
#include "program_end.h"
#include "runtime.h"
#include "system_keys.h"

namespace platform::desktop {
namespace {

constexpr unsigned refresh_ms = 16;  // about 60 pictures a second
// After a new window size the picture is drawn again for a while: the GL
// drawable may take the new size only after the first picture drawn for it,
// and a still picture (the menu) would otherwise stay cut off.
constexpr double redraw_after_resize_ms = 250;
// The largest side drawn to. A larger window (made so by another client,
// with no window manager to refuse it) is not drawn and is asked back to
// its last size: Mesa's software renderer and xcb cannot handle a drawable
// of 32767 x 32767 (they abort or overrun), and under Xvfb nothing is
// drawn already from about 20000.
constexpr int largest_drawn_side = 16384;
// How often an oversized window is asked back (a window manager may refuse
// for a while).
constexpr double ask_back_every_ms = 500;

struct WindowState {
    DesktopBackend* backend = nullptr;
    int window = 0;
    DisplaySwitch display{window_width, window_height};
    int width = window_width;
    int height = window_height;
    GLuint texture = 0;
    Pixels picture{};
    Pixels shown{};  // the picture in the texture
    bool texture_filled = false;
    std::uint64_t picture_seen = 0;
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(screen_width * screen_height * 4);
    SystemKeyListener system_keys;
    double resized_ms = -1e9;
    Display* x_display = nullptr;
    unsigned long x_window = 0;
    int largest_side = largest_drawn_side;
    bool oversized = false;  // the window is larger than is drawn to
    double asked_back_ms = 0;
};

WindowState& state() {
    static WindowState s;
    return s;
}

Modifiers current_modifiers() {
    const int m = glutGetModifiers();
    return {(m & GLUT_ACTIVE_SHIFT) != 0, (m & GLUT_ACTIVE_CTRL) != 0, (m & GLUT_ACTIVE_ALT) != 0};
}

// Set once the window has been destroyed by another client: every X error
// from then on (freeglut and Mesa still speak of the window) is expected.
std::atomic<bool> g_window_gone{false};
std::atomic<unsigned long> g_x_window{0};
std::atomic<int> g_glx_first_error{0};

std::string describe_x_error(Display* display, const XErrorEvent& error) {
    char text[160] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    char line[320];
    std::snprintf(line, sizeof line, "an X error ends the game: %s (error %d, request %d.%d)", text,
                  error.error_code, error.request_code, error.minor_code);
    return line;
}

// Called by Xlib on whichever thread reads the error; no request may be
// made from here.
int on_x_error(Display* display, XErrorEvent* error) {
    if (g_window_gone.load() || program_ending()) return 0;
    const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
    const XErrorFacts facts{error->error_code,
                            error->resourceid,
                            g_glx_first_error.load(),
                            g_x_window.load(),
                            setup ? setup->resource_id_base : 0u,
                            setup ? setup->resource_id_mask : 0u};
    if (classify_x_error(facts) == XErrorMeaning::window_gone) {
        g_window_gone = true;
        leave_for_window_gone();
    }
    leave_program(1, describe_x_error(display, *error));
}

std::string formatted(const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    return std::string("freeglut: ") + text;
}

// freeglut's own end for its errors is exit(1) from inside the library.
void on_freeglut_error(const char* format, va_list args) {
    leave_program(1, formatted(format, args));
}

void on_freeglut_warning(const char* format, va_list args) { say_line(formatted(format, args)); }

void window_destroyed() {
    g_window_gone = true;
    leave_for_window_gone();
}

// The end of the game from the window's side: decided on the main thread,
// from inside freeglut's loop, so that freeglut never takes its windows
// and GL contexts down.
void leave() { leave_program(0); }

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Carries out what the display switch asks of the window; `step` is one
// call of the switch.
template <class Step>
void update_display(Step&& step) {
    WindowState& s = state();
    const DisplayMode shown_before = s.display.shown();
    const DisplaySwitch::Ask ask = step(s.display);
    if (ask == DisplaySwitch::Ask::enter_full_screen) {
        glutFullScreen();
    } else if (ask == DisplaySwitch::Ask::leave_full_screen) {
        // freeglut brings back the size from before full screen (640 x
        // 400); a reshape asked here as well would come after the next
        // switch has begun, and undo it.
        glutLeaveFullScreen();
    }
    if (ask != DisplaySwitch::Ask::nothing || s.display.shown() != shown_before)
        glutPostRedisplay();
}

void carry_out(KeyAction action) {
    if (action == KeyAction::cycle_display)
        update_display([](DisplaySwitch& d) { return d.cycle(now_ms()); });
    if (action == KeyAction::end_program) leave();
}

void on_key(unsigned char key, int, int) {
    carry_out(
        state().backend->key_pressed(map_key(KeySource::character, key, current_modifiers())));
}

void on_special(int key, int, int) {
    carry_out(state().backend->key_pressed(map_key(KeySource::special, key, current_modifiers())));
}

void upload_picture() {
    WindowState& s = state();
    const Palette& pal = palette();
    for (int i = 0; i < screen_width * screen_height; ++i) {
        const Rgb c = pal[s.picture[i]];
        s.rgba[i * 4 + 0] = c.r;
        s.rgba[i * 4 + 1] = c.g;
        s.rgba[i * 4 + 2] = c.b;
        s.rgba[i * 4 + 3] = 255;
    }
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen_width, screen_height, GL_RGBA, GL_UNSIGNED_BYTE,
                    s.rgba.data());
}

void on_display() {
    WindowState& s = state();
    // No GL call at all: any of them may make Mesa take the window's size.
    if (s.oversized || g_window_gone.load()) return;
    glViewport(0, 0, s.width, s.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const DisplayMode mode = s.display.shown();
    const Viewport v = viewport_for(mode, s.width, s.height);
    glViewport(v.x, v.y, v.width, v.height);
    const GLint filter = is_smoothed(mode) ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glEnable(GL_TEXTURE_2D);
    // Texture row 0 is the picture's top row.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    glutSwapBuffers();
}

// Asks an oversized window back to its last size drawn to. Asked of the X
// server directly: freeglut's own reshape would first take the window out
// of its full-screen state.
void ask_back() {
    WindowState& s = state();
    s.asked_back_ms = now_ms();
    XResizeWindow(s.x_display, s.x_window, static_cast<unsigned>(s.width),
                  static_cast<unsigned>(s.height));
    XFlush(s.x_display);
}

void on_reshape(int w, int h) {
    WindowState& s = state();
    s.oversized = w > s.largest_side || h > s.largest_side;
    if (s.oversized) {
        ask_back();
        return;
    }
    state().width = w;
    state().height = h;
    state().resized_ms = now_ms();
    update_display([w, h](DisplaySwitch& d) { return d.resized(w, h, now_ms()); });
    glutPostRedisplay();
}

void on_close() { leave(); }

void on_tick(int) {
    // The thread that found the window gone ends the program once the
    // server has said whether it is still there; nothing more is drawn.
    if (g_window_gone.load()) return;
    WindowState& s = state();
    if (s.backend->stop_requested() || s.backend->is_game_finished()) {
        leave();
        return;
    }
    if (s.backend->take_full_screen_request() && s.display.wanted() != DisplayMode::stretched)
        update_display([](DisplaySwitch& d) { return d.want(DisplayMode::stretched, now_ms()); });
    update_display([](DisplaySwitch& d) { return d.tick(now_ms()); });
    if (s.oversized && now_ms() - s.asked_back_ms >= ask_back_every_ms) ask_back();
    if (now_ms() - s.resized_ms < redraw_after_resize_ms) glutPostRedisplay();
    // Most frames repeat the one before (the menu, a hero standing
    // still): those cost no drawing.
    if (!s.oversized && s.backend->newest_picture(s.picture, s.picture_seen) &&
        (!s.texture_filled || s.picture != s.shown)) {
        upload_picture();
        s.shown = s.picture;
        s.texture_filled = true;
        glutPostRedisplay();
    }
    glutTimerFunc(refresh_ms, on_tick, 0);
}

}  // namespace

void open_window(DesktopBackend& backend) {
    WindowState& s = state();
    s.backend = &backend;
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(window_width, window_height);
    s.window = glutCreateWindow("Tarrow Moorkeep");
    s.x_display = glXGetCurrentDisplay();
    s.x_window = static_cast<unsigned long>(glXGetCurrentDrawable());
    g_x_window = s.x_window;
    guard_display(s.x_display);
    glewInit();  // only GL 1.1 is used; a failure leaves that working
    GLint viewport_limit[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_limit);
    if (viewport_limit[0] > 0 && viewport_limit[1] > 0)
        s.largest_side = std::min({largest_drawn_side, static_cast<int>(viewport_limit[0]),
                                   static_cast<int>(viewport_limit[1])});

    glGenTextures(1, &s.texture);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, screen_width, screen_height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, s.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glutKeyboardFunc(on_key);
    glutSpecialFunc(on_special);
    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutCloseFunc(on_close);
    glutIgnoreKeyRepeat(0);  // held keys repeat at the system's rate
    glutTimerFunc(refresh_ms, on_tick, 0);

    s.system_keys.start(
        s.x_window,
        [&backend](int key, Modifiers mods) {
            // None of these switches the display; the
            // window's next tick sees the stop flag.
            backend.key_pressed(map_key(KeySource::system, key, mods));
        },
        window_destroyed);
}

unsigned long window_x_id() { return g_x_window.load(); }

void run_window() { glutMainLoop(); }

XErrorMeaning classify_x_error(const XErrorFacts& f) {
    const int glx = f.glx_first_error;
    const bool about_a_drawable = f.error_code == BadWindow || f.error_code == BadDrawable ||
                                  (glx > 0 && (f.error_code == glx + glx_bad_drawable ||
                                               f.error_code == glx + glx_bad_window));
    if (!about_a_drawable) return XErrorMeaning::other;
    if (f.window != 0 && f.resource == f.window) return XErrorMeaning::window_gone;
    // A drawable of this connection's own (its ids are base | n for n
    // within mask): the window before its id is known, or the GL drawable
    // Mesa made for it.
    if (f.id_mask != 0 && (f.resource & ~f.id_mask) == f.id_base) return XErrorMeaning::window_gone;
    return XErrorMeaning::other;
}

void learn_glx_errors(Display* display) {
    int opcode = 0, first_event = 0, first_error = 0;
    if (display && XQueryExtension(display, "GLX", &opcode, &first_event, &first_error))
        g_glx_first_error = first_error;
}

void install_x_handlers() {
    XSetErrorHandler(on_x_error);
    end_program_on_lost_display();
    glutInitErrorFunc(on_freeglut_error);
    glutInitWarningFunc(on_freeglut_warning);
}

}  // namespace platform::desktop
