// The signals the program takes from its launcher and those that would
// end it for a write: a file past the file-size limit (SIGXFSZ) and a pipe
// that nobody reads any more (SIGPIPE).
#pragma once

namespace platform {

// From now on such a write fails with its error (EFBIG, EPIPE) instead of
// ending the program: a save past the limit gives error 75 and the game
// goes on; a message to a standard error that nobody reads is lost. Called
// first thing by the desktop program. An ignored signal stays ignored in a
// program started from here, so a child that runs one (the error box) puts
// both back to their default first.
void ignore_write_signals();

// What a launcher may leave that the program relies on not being there: an
// ignored SIGCHLD (waitpid on the box's process would then fail with
// ECHILD and lose its answer) goes back to its default, and no signal stays
// blocked. Hang-up and terminate signals ignored on purpose (nohup) stay
// ignored. Called at the start, before any thread.
void reset_inherited_signals();

// What `signal` does from now on: SIG_DFL, SIG_IGN or a handler, with
// `flags` (SA_...) and no other signal held while it runs.
// Async-signal-safe: also for a forked child.
void set_signal_action(int signal, void (*handler)(int), int flags = 0);

}  // namespace platform
