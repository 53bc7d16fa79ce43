// Turning a key event of the window into what the game sees: a key-ring
// entry, one of the platform's own actions, or nothing. Pure, so the whole
// table can be checked without a window.
#pragma once

#include "keys.h"

namespace platform::desktop {

// Where a key event comes from.
enum class KeySource {
    character,  // glutKeyboardFunc: the character as the layout typed it
    special,    // glutSpecialFunc: a GLUT_KEY_* code
    system,     // the X11 listener: one of the SystemKey codes
};

// Keys that freeglut does not report; the X11 listener sees them.
// system_other is any other such key (Caps Lock, Menu, Print, AltGr): it
// gives nothing, but it is a key press, so it ends a pause.
enum SystemKey { system_pause = 1, system_break, system_scroll_lock, system_other };

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

enum class KeyAction {
    none,           // dropped (a lone modifier, a key the PC had no code for)
    entry,          // goes into the key ring
    pause,          // holds the game until the next key press
    cycle_display,  // window -> stretched -> smoothed -> square -> smoothed
    end_program,    // as closing the window
};

struct KeyOutcome {
    KeyAction action = KeyAction::none;
    KeyEntry entry{};
};

KeyOutcome map_key(KeySource source, int code, Modifiers mods);

}  // namespace platform::desktop
