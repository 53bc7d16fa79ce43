// Faults of the file layer, for tests: root ignores permission bits, so a
// refused open or a failing disk is staged instead. Every system call of a
// staged kind fails with the staged error number until the faults are
// cleared; platform::start clears them too. The test table also notes each
// call it is asked about, in order, with the file it is made on, and each
// flush the system is really asked for, so that a test can see that a flush
// is made, and where. It can also run an action of the test's at a chosen
// call: another program's move in the middle of a save.
//
// The shipped program links file_faults_none.cpp, where no call ever fails.
// Test programs link tests/support/file_faults.cpp, the table that
// inject_file_fault fills, in its place.
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

namespace platform {

enum class FileCall {
    open_read_write,  // also the new open of a file another program put under the name
    open_read_only,
    open_write_only,
    read,            // reading the open file
    create_temp,     // the new copy made at close_file, with or without a name
    create_unnamed,  // the copy without a name; failing, it is named from the start
    write,           // any write at close_file, copy or in place
    sync,            // the flush of the file written, copy or in place
    rename,
    sync_folder,  // the flush of the folder after the rename; a failure is ignored
    look_up,      // the name looked up at close_file: is it still the file held?
};

// 0, or the error that a call of this kind must fail with. fd is the file
// or folder the call is made on, -1 for none.
int file_fault(FileCall call, int fd = -1);
void clear_file_faults();

// Tests only: from now on calls of this kind fail with error_number.
void inject_file_fault(FileCall call, int error_number);

// Tests only: action runs once, when the nth call of this kind from now on
// is asked about, before its fault is. It may stage another action.
void at_file_call(FileCall call, int nth, std::function<void()> action);

// Tests only: the calls asked about since the faults were last cleared, in
// order, each with the device and inode of its fd (0 and 0 for none). A
// flush really made (fsync or fdatasync, which the test programs wrap at
// link time) is noted where it is made, as sync or, on a folder,
// sync_folder, with made set.
struct FileCallSeen {
    FileCall call;
    dev_t device;
    ino_t inode;
    bool made = false;
};
std::vector<FileCallSeen> file_calls_seen();

}  // namespace platform
