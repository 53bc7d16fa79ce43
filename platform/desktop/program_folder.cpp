#include "program_folder.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::desktop {
namespace {

constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Links followed on the way to the program's file, at most, as the system does.
constexpr int most_links = 40;

// The text of a symbolic link of any length, or nothing.
std::optional<std::string> read_link(int at, const char* path) {
    std::vector<char> text(256);
    for (;;) {
        const ssize_t n = ::readlinkat(at, path, text.data(), text.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < text.size())
            return std::string(text.data(), static_cast<std::size_t>(n));
        if (text.size() >= (1u << 20)) return std::nullopt;
        text.resize(text.size() * 2);
    }
}

// "a/b/moorkeep" is "a/b" and "moorkeep"; "/moorkeep" is "/" and
// "moorkeep"; "moorkeep" is "." and "moorkeep".
std::pair<std::string, std::string> split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

enum class Check { must_be_the_program, may_be_unknown };

// The folder of the file `path` leads to, through links, when that file
// passes the check; or -1.
int open_folder_of(const ProgramPlace& place, std::string path, Check check) {
    int from = -1;  // the folder of the last link; -1: the start folder
    for (int links = 0; links <= most_links && !path.empty(); ++links) {
        const auto [folder, name] = split(path);
        const int fd = open_folder(from >= 0 ? from : place.start_folder, folder);
        if (from >= 0) ::close(from);
        from = -1;
        struct stat st {};
        if (fd < 0) return -1;
        if (name.empty() || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ::close(fd);
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            // The program is where the link leads, seen from the link's folder.
            const auto text = read_link(fd, name.c_str());
            if (!text) {
                ::close(fd);
                return -1;
            }
            path = *text;
            from = fd;
            continue;
        }
        const bool there = S_ISREG(st.st_mode);
        const bool known = place.identity.has_value();
        const bool same = known && there && st.st_dev == place.identity->device &&
                          st.st_ino == place.identity->inode;
        if (same || (!known && there && check == Check::may_be_unknown)) return fd;
        ::close(fd);
        return -1;
    }
    if (from >= 0) ::close(from);
    return -1;
}

}  // namespace

int open_folder(int from, const std::string& path) {
    int at = ::openat(path.starts_with('/') ? AT_FDCWD : from, path.starts_with('/') ? "/" : ".",
                      folder_flags);
    std::size_t begin = 0;
    while (at >= 0 && begin < path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        if (end > begin) {
            const std::string name = path.substr(begin, end - begin);
            const int next = ::openat(at, name.c_str(), folder_flags);
            ::close(at);
            at = next;
        }
        begin = end + 1;
    }
    return at;
}

ProgramPlace running_program_place(const char* argv0) {
    ProgramPlace place{AT_FDCWD, read_link(AT_FDCWD, "/proc/self/exe"), std::nullopt, "",
                       argv0 ? argv0 : ""};
    struct stat st {};
    if (::stat("/proc/self/exe", &st) == 0) place.identity = FileIdentity{st.st_dev, st.st_ino};
    if (const auto exec = reinterpret_cast<const char*>(::getauxval(AT_EXECFN)))
        place.exec_path = exec;
    return place;
}

int open_program_folder(const ProgramPlace& place) {
    // The link is the system's own word for the file; it cannot be read
    // when the path is longer than PATH_MAX, or without /proc.
    if (place.link && place.link->starts_with('/')) {
        const int fd = open_folder(place.start_folder, split(*place.link).first);
        if (fd >= 0) return fd;
    }
    const int fd = open_folder_of(place, place.exec_path, Check::may_be_unknown);
    if (fd >= 0) return fd;
    return open_folder_of(place, place.argv0, Check::must_be_the_program);
}

}  // namespace platform::desktop
