// The program's one way out. Every end comes here: the window closed, an end
// key, the game finished, a lost X server, an X error, threads that cannot
// be started. The game is stopped first, so that a save finishes or is
// dropped; then the process leaves with _exit. Nothing is taken down on the
// way (no OpenAL, freeglut or Mesa teardown, no static destructor), so no
// library thread can be caught inside a library that is going away, and the
// whole end is bounded whatever a sound server, a standard stream or a
// library thread is doing.
#pragma once

#include <chrono>
#include <string_view>

namespace platform::desktop {

// How long the end waits for the game thread to stop at its next step.
inline constexpr std::chrono::milliseconds game_stop_wait{500};
// From the moment the end is decided to the process's end, at the latest,
// whatever the orderly part is waiting on.
inline constexpr std::chrono::milliseconds end_bound{800};

// What the end stops first: the game, through its backend.
class GameStop {
public:
    // Asks the game to stop at its next step (and takes the error box down).
    virtual void request_stop() = 0;
    // True once the game thread has finished, false after the time is up.
    virtual bool wait_game_finished(std::chrono::milliseconds limit) = 0;
    // Said by the game thread as it stops.
    virtual void game_finished() = 0;

protected:
    ~GameStop() = default;
};

// The game the end stops first.
void end_stops_game(GameStop& game);
// Called on the game thread as it starts: from then on the end waits for
// it (up to game_stop_wait), and an end found on it stops it there.
void mark_game_thread();

// Ends the program with `code`, after one line of the game's own when
// `line` is not empty ("Tarrow Moorkeep: <line>"). The first call decides
// the code; a call on another thread after it waits for that end (the game
// thread first lets go of its files and says it has finished).
[[noreturn]] void leave_program(int code, std::string_view line = {});
// True once an end has been decided.
bool program_ending();

// Writes "Tarrow Moorkeep: <text>\n" to standard error without ever waiting
// on it and without stdio's locks: a line that does not fit now (a full
// pipe nobody reads, a stopped terminal) is dropped.
void say_line(std::string_view text);
// The same for text of any length, written as it is.
void say_text(std::string_view text);

}  // namespace platform::desktop
