// The yes/no runtime error box, shown with zenity. The program is started
// with an argument vector, never through a shell, so the message is shown
// as plain text whatever it holds.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace platform::desktop {

std::vector<std::string> question_arguments(const std::string& title, const std::string& text);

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

enum class Answer { yes, no, unavailable };

// Runs argv[0] (looked up on PATH) with argv and waits for it: exit status
// 0 is yes, 1 is no, anything else (not found, killed, no display) is
// unavailable. When `cancel` becomes true the box is closed and the answer
// is unavailable.
Answer run_question(const std::vector<std::string>& argv,
                    const std::atomic<bool>* cancel = nullptr);

// The whole box: zenity when there is a display, else standard error.
// True: go on.
bool ask_continue_box(const std::string& title, const std::string& text,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace platform::desktop
