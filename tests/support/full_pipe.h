// A pipe whose buffer is full and that nobody reads: a launcher's standard
// error that the program must never wait on.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testing_support {

// Makes the pipe, fills it, and makes its write end blocking again as a
// launcher's pipe is: a write to ends[1] then waits for ever. Both ends are
// closed on exec. True when made.
inline bool make_full_pipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    const int flags = ::fcntl(ends[1], F_GETFL);
    ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(ends[1], block.data(), block.size()) > 0) {}
    while (::write(ends[1], "x", 1) > 0) {}
    ::fcntl(ends[1], F_SETFL, flags);
    return true;
}

}  // namespace testing_support
