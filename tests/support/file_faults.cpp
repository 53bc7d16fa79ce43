// The file layer's faults as the tests stage them, and the calls it made.
// Linked into a test program, this stands in for the shipped
// platform/file_faults_none.cpp. The program is linked with
// -Wl,--wrap=fsync,--wrap=fdatasync (CMakeLists.txt), so that every flush
// the file layer makes passes through here on its way to the system.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "file_faults.h"

namespace platform {
namespace {

constexpr int file_call_kinds = static_cast<int>(FileCall::look_up) + 1;
std::array<int, file_call_kinds> g_faults{};
std::vector<FileCallSeen> g_seen;

struct Action {
    FileCall call;
    int calls_left;
    std::function<void()> run;
};
std::vector<Action> g_actions;

FileCallSeen seen_on(FileCall call, int fd, bool made) {
    FileCallSeen seen{call, 0, 0, made};
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        seen.device = st.st_dev;
        seen.inode = st.st_ino;
        if (made && S_ISDIR(st.st_mode)) seen.call = FileCall::sync_folder;
    }
    return seen;
}

void run_actions(FileCall call) {
    for (std::size_t i = 0; i < g_actions.size(); ++i) {
        if (g_actions[i].call != call || --g_actions[i].calls_left > 0) continue;
        const auto run = std::move(g_actions[i].run);
        g_actions.erase(g_actions.begin() + static_cast<long>(i));
        run();  // may stage the next one
        return;
    }
}

}  // namespace

int file_fault(FileCall call, int fd) {
    g_seen.push_back(seen_on(call, fd, false));
    run_actions(call);
    return g_faults[static_cast<int>(call)];
}

void clear_file_faults() {
    g_faults.fill(0);
    g_seen.clear();
    g_actions.clear();
}

void inject_file_fault(FileCall call, int error_number) {
    g_faults[static_cast<int>(call)] = error_number;
}

void at_file_call(FileCall call, int nth, std::function<void()> action) {
    g_actions.push_back({call, nth, std::move(action)});
}

std::vector<FileCallSeen> file_calls_seen() { return g_seen; }

}  // namespace platform

// The flushes themselves, noted where they are made.
extern "C" int __real_fsync(int fd);
extern "C" int __real_fdatasync(int fd);

extern "C" int __wrap_fsync(int fd) {
    platform::g_seen.push_back(platform::seen_on(platform::FileCall::sync, fd, true));
    return __real_fsync(fd);
}

extern "C" int __wrap_fdatasync(int fd) {
    platform::g_seen.push_back(platform::seen_on(platform::FileCall::sync, fd, true));
    return __real_fdatasync(fd);
}
