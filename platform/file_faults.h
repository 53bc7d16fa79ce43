// Faults of the file layer, for tests: root ignores permission bits, so a
// refused open or a failing disk is staged instead. Every system call of a
// staged kind fails with the staged error number until the faults are
// cleared; platform::start clears them too. The test table also notes each
// call it is asked about, in order, with the file it is made on, so that a
// test can see that a flush is made, and where.
//
// The shipped program links file_faults_none.cpp, where no call ever fails.
// Test programs link tests/support/file_faults.cpp, the table that
// inject_file_fault fills, in its place.
#pragma once

#include <sys/types.h>

#include <vector>

namespace platform {

enum class FileCall {
    open_read_write,
    open_read_only,
    open_write_only,
    read,            // reading the open file
    create_temp,     // the new copy made at close_file, with or without a name
    create_unnamed,  // the copy without a name; failing, it is named from the start
    write,           // any write at close_file, copy or in place
    sync,            // the flush of the file written, copy or in place
    rename,
    sync_folder,  // the flush of the folder after the rename; a failure is ignored
};

// 0, or the error that a call of this kind must fail with. fd is the file
// or folder the call is made on, -1 for none.
int file_fault(FileCall call, int fd = -1);
void clear_file_faults();

// Tests only: from now on calls of this kind fail with error_number.
void inject_file_fault(FileCall call, int error_number);

// Tests only: the calls asked about since the faults were last cleared, in
// order, each with the device and inode of its fd (0 and 0 for none).
struct FileCallSeen {
    FileCall call;
    dev_t device;
    ino_t inode;
};
std::vector<FileCallSeen> file_calls_seen();

}  // namespace platform
