// A piece of a test run in a child process of its own, for what would end
// or change the test program itself (signals, limits, standard error), and
// the first step of every child a test makes: it dies with the test
// program.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace testing_support {

// In a child forked by `parent`: SIGKILL for it when the test program ends,
// however it ends (a fault, a kill, ctest's time limit), so that no X
// server, game or stand-in outlives it. The signal comes when the thread
// that forked ends, so fork from a thread that outlives the child. A parent
// already gone before the call ends the child here. Async-signal-safe; a
// change of user or group clears the setting, so call it again after one.
inline void die_with(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(126);
}

// Runs `body` in a forked child, which exits with what it returns; the
// child's wait status, or nothing when no child could be made.
template <class Body>
std::optional<int> status_of_child(Body&& body) {
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        die_with(parent);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    return status;
}

}  // namespace testing_support
