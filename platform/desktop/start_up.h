// The start of the desktop program: what it could take from its launcher
// (open descriptors, a stack size, the display to use) is set to what the
// program needs before anything else runs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

typedef struct _XDisplay Display;

namespace platform::desktop {

// Descriptors 0, 1 and 2 that the launcher left closed are opened on
// /dev/null. Else the first file or connection the program opens takes
// one of them, and what is written to standard error goes into it (an X
// connection, a save file).
void open_standard_descriptors();

// The descriptors the program holds at most at once: its X connections,
// the sound output and its server, the box's pipe, a save and its folder.
constexpr int descriptors_needed = 32;

// Too few descriptors free: the limit of open files (RLIMIT_NOFILE) as it
// stands (-1: unlimited or not known), how many were open at the check,
// and the limit the program needs with those open.
struct DescriptorShortage {
    long limit;
    long open;
    long needed;
};

// When fewer than `needed` more descriptors can be opened, what the limit
// and the need are; else nothing. The soft limit is raised first toward
// the hard one: to what is needed, and at least to 1024.
std::optional<DescriptorShortage> descriptors_short(int needed = descriptors_needed);

// Room for the stacks whatever the launcher's stack limit (`ulimit -s 64`
// gives the main thread 64 KiB, and every thread made with the default
// attributes as much): the soft limit is raised toward 8 MiB as far as the
// hard one allows (for the main thread and the box's program), and threads
// made with the default attributes (the program's own, OpenAL's, Mesa's)
// get 8 MiB. Before the first thread.
void give_stacks_room();

// The renderer's threads: LP_NUM_THREADS when it is set to a number, else
// one for each core the program may run on; Mesa's software renderer
// starts at most 32.
int renderer_threads();

// The address space (RLIMIT_AS, ulimit -v) and the data (RLIMIT_DATA,
// ulimit -d) the program needs, in KiB, with `threads` renderer threads.
// Measured on Mesa's software renderer under Xvfb (README, "When the
// machine misbehaves"): each renderer thread comes with a second thread,
// each of the two has its 8 MiB stack, and glibc's malloc reserves an
// arena of address space for each.
struct MemoryNeed {
    long address_space_kib;
    long data_kib;
};
MemoryNeed memory_needed(int threads);

// A memory limit below what the program needs: its name as the shell
// names it ("virtual memory (ulimit -v)"), the soft limit and the need.
struct MemoryShortage {
    const char* name;
    long limit_kib;
    long needed_kib;
};

// When a soft RLIMIT_AS or RLIMIT_DATA is below `need`, it is raised to
// the need, as far as the hard limit allows; the first still below, or
// nothing.
std::optional<MemoryShortage> memory_short(MemoryNeed need = memory_needed(renderer_threads()));

// The display the program shows on, chosen as glutInit chooses it: the
// name after the last -display on the command line (-geometry takes the
// word after it as its own), else $DISPLAY, also for an empty name. A
// -display on the command line becomes DISPLAY, so that every connection
// and the error box (its program inherits the environment) use the same
// one. `name` is null when nothing names a display; `name_missing` when
// the last word is -display, which glutInit would end the program on.
struct ChosenDisplay {
    const char* name;
    bool name_missing;
};
ChosenDisplay take_display(int argc, char** argv);

// How long the display check waits for an X server to answer.
constexpr std::chrono::milliseconds display_answer_limit{4000};

// XOpenDisplay(name), which would wait forever on a server that takes the
// connection and never answers (a stale forwarded display, a frozen
// server): after `limit` the program writes
// `Tarrow Moorkeep: the display "NAME" does not answer` and ends with exit
// code 1. Uses SIGALRM and the real-time timer; only on the main thread,
// before any other thread.
Display* open_display_within(const char* name,
                             std::chrono::milliseconds limit = display_answer_limit);

// Says "Tarrow Moorkeep: <why>" on standard error (say_line: never waiting
// on it) and ends with exit code 1 at once: no static destructor, no
// library teardown.
[[noreturn]] void refuse_to_start(const std::string& why);

}  // namespace platform::desktop
