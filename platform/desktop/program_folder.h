// The program's own folder, where its sounds and its save file live: found
// at start-up and made the current folder. When no way finds it the program
// refuses to start, rather than read and write files somewhere else.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::desktop {

// A file as the system tells files apart.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

// What tells where the running program's file is.
struct ProgramPlace {
    int start_folder;                      // the folder it started in (AT_FDCWD: the current one)
    std::optional<std::string> link;       // the text of /proc/self/exe, when it can be read
    std::optional<FileIdentity> identity;  // the file /proc/self/exe leads to, when known
    std::string exec_path;                 // the path the program was started by, or empty
    std::string argv0;
};

// The running program's place: /proc/self/exe, the path given to exec
// (the auxiliary vector's AT_EXECFN) and argv[0], from the current folder.
ProgramPlace running_program_place(const char* argv0);

// The program's folder, opened with O_PATH, or -1 when nothing finds it.
// In turn: the folder of the link; that of the file the path the program
// was started by leads to (through links, from the start folder) when that
// file is the program, or the program's file cannot be looked at; that of
// argv[0], likewise, but only when the file is known to be the program.
int open_program_folder(const ProgramPlace& place);

// Opens a folder, relative to `from` unless the path is absolute, one name
// at a time, so that a path of any length is followed (the system refuses
// one longer than PATH_MAX at once). O_PATH, or -1.
int open_folder(int from, const std::string& path);

}  // namespace platform::desktop
