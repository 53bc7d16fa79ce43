// The file layer's faults as the tests stage them, and the calls it made.
// Linked into a test program, this stands in for the shipped
// platform/file_faults_none.cpp.
#include <sys/stat.h>

#include <array>
#include <vector>

#include "file_faults.h"

namespace platform {
namespace {

constexpr int file_call_kinds = static_cast<int>(FileCall::sync_folder) + 1;
std::array<int, file_call_kinds> g_faults{};
std::vector<FileCallSeen> g_seen;

}  // namespace

int file_fault(FileCall call, int fd) {
    FileCallSeen seen{call, 0, 0};
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        seen.device = st.st_dev;
        seen.inode = st.st_ino;
    }
    g_seen.push_back(seen);
    return g_faults[static_cast<int>(call)];
}

void clear_file_faults() {
    g_faults.fill(0);
    g_seen.clear();
}

void inject_file_fault(FileCall call, int error_number) {
    g_faults[static_cast<int>(call)] = error_number;
}

std::vector<FileCallSeen> file_calls_seen() { return g_seen; }

}  // namespace platform
