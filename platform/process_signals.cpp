/*
 * Sets how the process handles signals through sigaction, for the start-up code and forked
 * children alike.
 */
#include "process_signals.h"

#include <signal.h>

namespace platform {

void set_signal_action(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    // No other signal is blocked while the handler runs.
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void ignore_write_signals() {
    set_signal_action(SIGXFSZ, SIG_IGN);
    set_signal_action(SIGPIPE, SIG_IGN);
}

void reset_inherited_signals() {
    set_signal_action(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // Setting an empty mask unblocks every signal left blocked by the launcher.
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace platform
