// A piece of a test run in a child process of its own, for what would end
// or change the test program itself (signals, limits, standard error).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace testing_support {

// Runs `body` in a forked child, which exits with what it returns; the
// child's wait status, or nothing when no child could be made.
template <class Body>
std::optional<int> status_of_child(Body&& body) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    return status;
}

}  // namespace testing_support
