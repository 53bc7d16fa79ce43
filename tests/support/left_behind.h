// What a test program that died (a fault, a kill, ctest's time limit) left
// in the temporary folder, removed by the next run.
#pragma once

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace testing_support {

// True while a process of that id is there (a zombie too, one of another
// user too).
inline bool process_runs(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Removes every entry of the temporary folder named
// `<prefix>[<word>-]<pid>[.<extension>]` whose process no longer runs:
// "moorkeep-e2e-4711" and "moorkeep-e2e-start-4711" for the prefix
// "moorkeep-e2e-", "moorkeep-al-4711.conf" for "moorkeep-al-".
inline void remove_left_behind(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(e), e)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::string pid = name.substr(name.find_last_of('-') + 1);
        pid = pid.substr(0, pid.find('.'));
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != pid.npos)
            continue;
        if (!process_runs(std::stol(pid))) fs::remove_all(entry.path(), e);
    }
}

// What every test program names by its process id in the temporary folder
// (a name made by mkdtemp cannot be told from another's): left there when it
// died, removed by the next test program to start.
inline void remove_all_left_behind() {
    for (const char* prefix : {"moorkeep-e2e-", "moorkeep-box-", "moorkeep-junk-",
                               "moorkeep-stderr-", "moorkeep-line-", "moorkeep-al-"})
        remove_left_behind(prefix);
}

}  // namespace testing_support
