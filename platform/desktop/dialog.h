// The yes/no runtime error box, shown with zenity. The program is started
// with an argument vector, never through a shell, so the message is shown
// as plain text whatever it holds.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace platform::desktop {

// The box's command line. `attach_to`: the X id of the game's window, which
// the box is then attached to, modal (its WM_TRANSIENT_FOR), so that a
// window manager keeps it above the game; 0 for none.
std::vector<std::string> question_arguments(const std::string& title, const std::string& text,
                                            unsigned long attach_to = 0);

// Text the box program takes on its command line, which it reads in the
// locale's encoding and refuses whole if a byte does not fit: with a UTF-8
// locale each broken sequence becomes U+FFFD, with any other every
// character outside ASCII becomes '?'. The program's file name, shown in
// the title, may hold any bytes.
std::string box_text(const std::string& text, bool utf8_locale);
// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG) is a
// UTF-8 one; a locale that does not exist counts as plain ASCII, as it
// does for the box program.
bool locale_is_utf8();

// closed: taken down because `cancel` became true (the game ends).
enum class Answer { yes, no, unavailable, closed };

// Runs argv[0] (looked up on PATH, or in /usr/local/bin, /usr/bin and /bin
// when PATH is unset) with argv and waits for it: exit status 0 is yes, 1
// is no, anything else (not found, killed, no display) is unavailable. The
// program gets no descriptor above 2, default signals and none blocked.
// When `cancel` becomes true the box is closed and the answer is closed.
Answer run_question(const std::vector<std::string>& argv,
                    const std::atomic<bool>* cancel = nullptr);

// The whole box: zenity when there is a display, attached to the game's
// window when it has one; else its text on standard error, and go on.
// True: go on. A box taken down because the game ends (`cancel`) prints
// nothing and gives false.
bool ask_continue_box(const std::string& title, const std::string& text,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace platform::desktop
