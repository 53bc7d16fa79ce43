/*
 * Turns key events into key-ring entries or platform actions, dispatching on where the event came
 * from. Typed characters give character entries, or extended scan codes for Alt+letter and DEL.
 * freeglut's special keys become PC extended scan codes. Keys seen only by the X11 listener give
 * pause or end actions.
 */
#include "key_map.h"

#include <GL/freeglut.h>

namespace platform::desktop {
namespace {

// PC scan codes of the letter keys, 'a' to 'z'.
constexpr std::uint8_t letter_scan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

constexpr std::uint8_t scan_delete = 83;

KeyOutcome entry(KeyEntry e) { return {KeyAction::entry, e}; }
KeyOutcome action(KeyAction a) { return {a, {}}; }

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

KeyOutcome map_character(int c, Modifiers mods) {
    // Enter with Alt is checked before the Alt branch, which would otherwise drop it.
    if (c == 13 && mods.alt) return action(KeyAction::cycle_display);
    if (mods.alt) {
        // Shift does not matter: Alt+'B' lowers to 'b', index 1, scan code 48.
        if (is_letter(c)) return entry(KeyEntry::extended(letter_scan[lower(c) - 'a']));
        return {};
    }
    // Some layouts hand over the plain letter with Ctrl held.
    if (mods.ctrl && is_letter(c))
        return entry(KeyEntry::character(static_cast<char>(lower(c) & 31)));
    // DEL (127) is the Delete key, as GLUT_KEY_DELETE below.
    if (c == 127) return entry(KeyEntry::extended(scan_delete));
    if (c <= 0 || c > 255) return {};  // a NUL would read as an extended key
    return entry(KeyEntry::character(static_cast<char>(c)));
}

KeyOutcome map_special(int code, Modifiers mods) {
    // Checked before the F1 to F10 range, which would otherwise give F4's scan code.
    if (code == GLUT_KEY_F4 && mods.alt) return action(KeyAction::end_program);
    // F1 to F10 are consecutive in freeglut: F3 gives 59 + 2 = 61.
    if (code >= GLUT_KEY_F1 && code <= GLUT_KEY_F10)
        return entry(KeyEntry::extended(static_cast<std::uint8_t>(59 + code - GLUT_KEY_F1)));
    switch (code) {
        case GLUT_KEY_F11: return entry(KeyEntry::extended(133));
        case GLUT_KEY_F12: return entry(KeyEntry::extended(134));
        case GLUT_KEY_UP: return entry(KeyEntry::extended(72));
        case GLUT_KEY_DOWN: return entry(KeyEntry::extended(80));
        case GLUT_KEY_LEFT: return entry(KeyEntry::extended(75));
        case GLUT_KEY_RIGHT: return entry(KeyEntry::extended(77));
        case GLUT_KEY_HOME: return entry(KeyEntry::extended(71));
        case GLUT_KEY_END: return entry(KeyEntry::extended(79));
        case GLUT_KEY_PAGE_UP: return entry(KeyEntry::extended(73));
        case GLUT_KEY_PAGE_DOWN: return entry(KeyEntry::extended(81));
        case GLUT_KEY_INSERT: return entry(KeyEntry::extended(82));
        case GLUT_KEY_DELETE: return entry(KeyEntry::extended(scan_delete));
        // Plain Num Lock gives nothing.
        case GLUT_KEY_NUM_LOCK: return mods.ctrl ? action(KeyAction::pause) : KeyOutcome{};
        default: return {};  // modifiers, keypad 5 without Num Lock, Super
    }
}

KeyOutcome map_system(int code, Modifiers mods) {
    switch (code) {
        // Ctrl+Pause ends the program; plain Pause holds the game.
        case system_pause: return action(mods.ctrl ? KeyAction::end_program : KeyAction::pause);
        case system_break: return action(KeyAction::end_program);
        // Plain Scroll Lock, like system_other, gives nothing.
        case system_scroll_lock: return mods.ctrl ? action(KeyAction::end_program) : KeyOutcome{};
        default: return {};
    }
}

}  // namespace

KeyOutcome map_key(KeySource source, int code, Modifiers mods) {
    switch (source) {
        case KeySource::character: return map_character(code, mods);
        case KeySource::special: return map_special(code, mods);
        case KeySource::system: return map_system(code, mods);
    }
    // Reached only for a source outside the enum.
    return {};
}

}  // namespace platform::desktop
