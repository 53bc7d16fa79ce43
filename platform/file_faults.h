// Faults of the file layer, for tests: root ignores permission bits, so a
// refused open or a failing disk is staged instead. Every system call of a
// staged kind fails with the staged error number until the faults are
// cleared; platform::start clears them too.
//
// The shipped program links file_faults_none.cpp, where no call ever fails.
// Test programs link tests/support/file_faults.cpp, the table that
// inject_file_fault fills, in its place.
#pragma once

namespace platform {

enum class FileCall {
    open_read_write,
    open_read_only,
    open_write_only,
    read,            // reading the open file
    create_temp,     // the new copy made at close_file, with or without a name
    create_unnamed,  // the copy without a name; failing, it is named from the start
    write,           // any write at close_file, copy or in place
    sync,
    rename,
};

// 0, or the error that a call of this kind must fail with.
int file_fault(FileCall call);
void clear_file_faults();

// Tests only: from now on calls of this kind fail with error_number.
void inject_file_fault(FileCall call, int error_number);

}  // namespace platform
