// What each key of the keyboard gives: a key-ring entry, a platform action,
// or nothing.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

#include "key_map.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

// These four constants give the modifier flags in the order Shift, Ctrl, Alt; plain has none set.
constexpr Modifiers plain{};
constexpr Modifiers shift{true, false, false};
constexpr Modifiers ctrl{false, true, false};
constexpr Modifiers alt{false, false, true};

// An extended entry is a NUL followed by the scan code. The brace list keeps the leading NUL,
// which a string built from a C string would drop.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// One key event and what it should give. The table runs from typed characters through Ctrl and Alt
// combinations and extended keys to lone modifiers and the platform's own keys.
struct KeyCase {
    const char* what;
    // character for codes the layout produced, special for GLUT special keys, system for the
    // system_ codes.
    KeySource source;
    // The character code, a GLUT_KEY_ constant or a system_ value, depending on source.
    int code;
    Modifiers mods;
    KeyAction action;
    std::string entry;  // the ring entry's text when action is entry
};

// Parameterised over key_cases, with one test per row.
class KeyMapTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMapTable, GivesTheEntryOrAction) {
    const KeyCase& c = GetParam();
    // In the table, Ctrl+c and Ctrl+Shift+C both give 3, the same as the control code a layout may
    // send. A NUL gives nothing, since it would read as an extended key. Alt with a letter gives
    // that key's scan code, and Alt with a digit gives nothing. Alt+Enter and Alt+F4 become
    // actions, while F4 alone is an entry.
    const KeyOutcome out = map_key(c.source, c.code, c.mods);
    EXPECT_EQ(out.action, c.action) << c.what;
    // Rows with any other action carry an empty string, and no entry text is checked for them.
    if (c.action == KeyAction::entry) {
        EXPECT_EQ(out.entry.text(), c.entry) << c.what;
    }
}

using S = KeySource;
using A = KeyAction;

// clang-format off
const KeyCase key_cases[] = {
    // Characters as typed: the layout has already applied Shift and Caps Lock.
    {"a", S::character, 'a', plain, A::entry, "a"},
    {"capital A (Shift or Caps Lock)", S::character, 'A', shift, A::entry, "A"},
    {"digit 1", S::character, '1', plain, A::entry, "1"},
    {"space", S::character, ' ', plain, A::entry, " "},
    {"punctuation", S::character, '?', shift, A::entry, "?"},
    {"Enter", S::character, 13, plain, A::entry, "\r"},
    {"Backspace", S::character, 8, plain, A::entry, "\b"},
    {"Tab", S::character, 9, plain, A::entry, "\t"},
    {"Esc", S::character, 27, plain, A::entry, "\x1b"},
    {"a Latin-1 letter", S::character, 0xE9, plain, A::entry, "\xE9"},
    // Ctrl with a letter: 1 to 26, whether or not the layout made the code.
    {"Ctrl+A as a control code", S::character, 1, ctrl, A::entry, "\x01"},
    {"Ctrl+Z as a control code", S::character, 26, ctrl, A::entry, "\x1a"},
    {"Ctrl+c as the letter", S::character, 'c', ctrl, A::entry, "\x03"},
    {"Ctrl+Shift+C as the letter", S::character, 'C', Modifiers{true, true, false}, A::entry,
     "\x03"},
    {"a NUL (Ctrl+2) would read as an extended key", S::character, 0, ctrl, A::none, ""},
    // Alt with a letter: extended, the letter key's scan code.
    {"Alt+a", S::character, 'a', alt, A::entry, ext(30)},
    {"Alt+q", S::character, 'q', alt, A::entry, ext(16)},
    {"Alt+m", S::character, 'm', alt, A::entry, ext(50)},
    {"Alt+Z", S::character, 'Z', Modifiers{true, false, true}, A::entry, ext(44)},
    {"Alt+x", S::character, 'x', alt, A::entry, ext(45)},
    {"Ctrl+Alt+k", S::character, 'k', Modifiers{false, true, true}, A::entry, ext(37)},
    {"Alt with a digit gives nothing", S::character, '1', alt, A::none, ""},
    {"Delete typed as 127", S::character, 127, plain, A::entry, ext(83)},
    // Function, cursor and editing keys: extended.
    {"F1", S::special, GLUT_KEY_F1, plain, A::entry, ext(59)},
    {"F5", S::special, GLUT_KEY_F5, plain, A::entry, ext(63)},
    {"F10", S::special, GLUT_KEY_F10, plain, A::entry, ext(68)},
    {"F11", S::special, GLUT_KEY_F11, plain, A::entry, ext(133)},
    {"F12", S::special, GLUT_KEY_F12, plain, A::entry, ext(134)},
    {"Up", S::special, GLUT_KEY_UP, plain, A::entry, ext(72)},
    {"Down", S::special, GLUT_KEY_DOWN, plain, A::entry, ext(80)},
    {"Left", S::special, GLUT_KEY_LEFT, plain, A::entry, ext(75)},
    {"Right", S::special, GLUT_KEY_RIGHT, plain, A::entry, ext(77)},
    {"Home", S::special, GLUT_KEY_HOME, plain, A::entry, ext(71)},
    {"End", S::special, GLUT_KEY_END, plain, A::entry, ext(79)},
    {"Page Up", S::special, GLUT_KEY_PAGE_UP, plain, A::entry, ext(73)},
    {"Page Down", S::special, GLUT_KEY_PAGE_DOWN, plain, A::entry, ext(81)},
    {"Insert", S::special, GLUT_KEY_INSERT, plain, A::entry, ext(82)},
    {"keypad Delete", S::special, GLUT_KEY_DELETE, plain, A::entry, ext(83)},
    {"Shift alone", S::special, GLUT_KEY_SHIFT_L, plain, A::none, ""},
    {"Ctrl alone", S::special, GLUT_KEY_CTRL_R, ctrl, A::none, ""},
    {"Alt alone", S::special, GLUT_KEY_ALT_L, alt, A::none, ""},
    {"Num Lock alone", S::special, GLUT_KEY_NUM_LOCK, plain, A::none, ""},
    // The platform's own keys never enter the ring.
    {"Alt+Enter", S::character, 13, alt, A::cycle_display, ""},
    {"Alt+F4", S::special, GLUT_KEY_F4, alt, A::end_program, ""},
    {"F4 without Alt", S::special, GLUT_KEY_F4, plain, A::entry, ext(62)},
    {"Ctrl+Num Lock", S::special, GLUT_KEY_NUM_LOCK, ctrl, A::pause, ""},
    {"Pause", S::system, system_pause, plain, A::pause, ""},
    {"Ctrl+Pause", S::system, system_pause, ctrl, A::end_program, ""},
    {"Break", S::system, system_break, ctrl, A::end_program, ""},
    {"Ctrl+Scroll Lock", S::system, system_scroll_lock, ctrl, A::end_program, ""},
    {"Scroll Lock alone", S::system, system_scroll_lock, plain, A::none, ""},
    {"Caps Lock, Menu and the like", S::system, system_other, shift, A::none, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, KeyMapTable, ::testing::ValuesIn(key_cases),
                         testing_support::NameFromWhat());

}  // namespace
}  // namespace platform::desktop
