// The shipped program's file faults: none. Test programs bring their own
// table (tests/support/file_faults.cpp), which the linker finds first.
#include "file_faults.h"

namespace platform {

int file_fault(FileCall, int) { return 0; }
void clear_file_faults() {}

}  // namespace platform
