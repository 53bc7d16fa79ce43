// The file layer's faults as the tests stage them. Linked into a test
// program, this stands in for the shipped platform/file_faults_none.cpp.
#include <array>

#include "file_faults.h"

namespace platform {
namespace {

constexpr int file_call_kinds = static_cast<int>(FileCall::rename) + 1;
std::array<int, file_call_kinds> g_faults{};

}  // namespace

int file_fault(FileCall call) { return g_faults[static_cast<int>(call)]; }

void clear_file_faults() { g_faults.fill(0); }

void inject_file_fault(FileCall call, int error_number) {
    g_faults[static_cast<int>(call)] = error_number;
}

}  // namespace platform
