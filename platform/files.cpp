// Binary files under file numbers 1 to 255.
//
// Only regular files are used: a FIFO, socket, device or folder under the
// name is refused (70) at once, and the open never waits for another
// program (it is made non-blocking and checked before use).
//
// Writes are held in memory until close_file, which puts them on the disk as
// a whole: a new copy of the file is written next to it, synced, and renamed
// over the old one, so a program stopped half-way through a save keeps its
// old file. The copy has no name until it is whole (O_TMPFILE); where the
// file system cannot do that, it is named at once, and the next save removes
// copies left by a program that is gone. Holes of a sparse file stay holes.
// Where no copy can be made (a read-only folder, a write-only file, a linked
// file, a file of another owner), or the file is longer than 64 KiB (a save
// with another program's bytes after it), close_file writes in place and
// syncs. A save that would reach past the file-size limit fails whole (75).
//
// Another copy of the game may save between this one's open and its close,
// and rename its new file over the name. The save then goes to the file the
// name leads to at close_file, never to the one no name holds any more: it
// starts again against the new file, so that it still changes only its own
// bytes of the file as it is then.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "file_faults.h"
#include "internal.h"
#include "platform.h"
#include "runtime.h"

namespace platform {
namespace {

constexpr int highest_file_number = 255;

enum class Access { read_write, read_only, write_only };

struct OpenFile {
    bool open = false;
    int fd = -1;
    int dir_fd = -1;   // the file's folder, -1 when it could not be opened
    std::string base;  // the name within that folder
    Access access = Access::read_write;
    // Bytes written and not yet on the disk, by offset; extents never touch.
    std::map<std::uint64_t, std::vector<std::uint8_t>> pending;
};

std::array<OpenFile, highest_file_number + 1> g_files;

// ---- System calls, with the staged faults ----------------------------------------

// Non-blocking: a FIFO opens (or fails) at once instead of waiting for its
// other end. The open fd is still non-blocking; see keep_if_regular.
int open_with(FileCall call, int dir_fd, const std::string& name, int flags) {
    if (int e = file_fault(call)) {
        errno = e;
        return -1;
    }
    int fd;
    do fd = ::openat(dir_fd, name.c_str(), flags | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to size bytes at offset; the count read (short at the end), or -1.
long long read_fully(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (int e = file_fault(FileCall::read, fd)) {
        errno = e;
        return -1;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

// 0, or the error.
int write_fully(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    if (int e = file_fault(FileCall::write, fd)) return e;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int sync_file(int fd) {
    if (int e = file_fault(FileCall::sync, fd)) return e;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The folder's own record of a rename. The new file stands under its name
// either way, so a failure here is no failure of the save.
void sync_folder(int dir_fd) {
    if (file_fault(FileCall::sync_folder, dir_fd) == 0) ::fsync(dir_fd);
}

// The end of a write past the file-size limit (ulimit -f) is refused, with
// its start already written: in place that would tear a save, so a write
// that would end past the limit is refused before anything is written.
int check_size_limit(std::uint64_t end) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return end > limit.rlim_cur ? EFBIG : 0;
}

// ---- Error numbers ---------------------------------------------------------------------

bool is_refusal(int e) {
    return e == EACCES || e == EPERM || e == EROFS || e == ETXTBSY || e == EISDIR || e == EBUSY ||
           e == EAGAIN || e == EWOULDBLOCK;
}

// With O_CREAT, ENOENT and ENOTDIR can only mean a folder of the path is
// missing or no folder. A link loop or an over-long name is anything else.
void raise_open_error(int e, where at) {
    if (is_refusal(e)) return raise_error(errors::permission_denied, at);
    if (e == ENOENT || e == ENOTDIR) return raise_error(errors::path_not_found, at);
    if (e == ENXIO || e == ENODEV || e == ENOMEDIUM)
        return raise_error(errors::device_unavailable, at);
    raise_error(errors::file_not_found, at);
}

void raise_transfer_error(int e, where at) {
    if (e == EACCES || e == EPERM || e == EROFS || e == EAGAIN || e == EWOULDBLOCK)
        return raise_error(errors::permission_denied, at);
    raise_error(errors::path_file_access, at);
}

constexpr int not_regular = -1;

// 0 when fd is a regular file, now made blocking; not_regular for anything
// else (a FIFO, socket, device or folder), or the error of the check.
int keep_if_regular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return not_regular;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

// Opens name in the folder dir_fd to read and write, else to read only (when
// that will do) or to write only: the fd, or -1 with errno set.
int open_as_allowed(int dir_fd, const std::string& name, bool read_only_will_do, Access& access) {
    struct Attempt {
        FileCall call;
        int flags;
        Access access;
    };
    constexpr Attempt attempts[] = {
        {FileCall::open_read_write, O_RDWR, Access::read_write},
        {FileCall::open_read_only, O_RDONLY, Access::read_only},
        {FileCall::open_write_only, O_WRONLY, Access::write_only},
    };
    int fd = -1;
    for (const Attempt& a : attempts) {
        if (a.access == Access::read_only && !read_only_will_do) continue;
        fd = open_with(a.call, dir_fd, name, a.flags);
        access = a.access;
        if (fd >= 0 || !is_refusal(errno)) break;
    }
    return fd;
}

// ---- The file table -----------------------------------------------------------------

OpenFile* open_entry(int file_number) {
    if (file_number < 1 || file_number > highest_file_number) return nullptr;
    OpenFile& f = g_files[static_cast<std::size_t>(file_number)];
    return f.open ? &f : nullptr;
}

void release(OpenFile& f) {
    if (f.fd >= 0) ::close(f.fd);
    if (f.dir_fd >= 0) ::close(f.dir_fd);
    f = OpenFile{};
}

// The byte offset of a 1-based position, or -1 when it is no record number.
long long offset_of(double position) {
    constexpr double highest = 2147483648.0;  // 2^31
    if (!(position >= 1 && position <= highest)) return -1;
    return std::llrint(position) - 1;
}

void add_pending(OpenFile& f, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    std::uint64_t start = offset;
    std::uint64_t end = offset + size;
    // Extents that overlap or touch the new one are merged into it.
    auto it = f.pending.upper_bound(offset);
    if (it != f.pending.begin()) {
        auto before = std::prev(it);
        if (before->first + before->second.size() >= offset) it = before;
    }
    auto first = it;
    while (it != f.pending.end() && it->first <= end) {
        start = std::min(start, it->first);
        end = std::max(end, it->first + it->second.size());
        ++it;
    }
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(end - start));
    for (auto m = first; m != it; ++m)
        std::copy(m->second.begin(), m->second.end(), merged.begin() + (m->first - start));
    std::copy(data, data + size, merged.begin() + (offset - start));
    f.pending.erase(first, it);
    f.pending.emplace(start, std::move(merged));
}

// Pending bytes over the region [offset, offset + size).
void overlay_pending(const OpenFile& f, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    const std::uint64_t end = offset + size;
    for (const auto& [start, bytes] : f.pending) {
        const std::uint64_t stop = start + bytes.size();
        if (start >= end) break;
        if (stop <= offset) continue;
        const std::uint64_t from = std::max(start, offset);
        const std::uint64_t to = std::min(stop, end);
        std::memcpy(out + (from - offset), bytes.data() + (from - start),
                    static_cast<std::size_t>(to - from));
    }
}

int write_pending(const OpenFile& f, int fd) {
    for (const auto& [start, bytes] : f.pending)
        if (int e = write_fully(fd, start, bytes.data(), bytes.size())) return e;
    return 0;
}

// Pending bytes within a span this short are written by one write, with the
// file's own bytes between them, so that a program stopped mid-save leaves
// all of a save's fields (156 bytes from offset 3) or none. No longer than the
// smallest block of a file system, so every block the write touches holds
// pending bytes anyway and no hole is filled.
constexpr std::uint64_t longest_joined_write = 512;

int commit_in_place(const OpenFile& f) {
    const std::uint64_t start = f.pending.begin()->first;
    const auto& [last, last_bytes] = *f.pending.rbegin();
    const std::uint64_t end = last + last_bytes.size();
    if (int e = check_size_limit(end)) return e;
    if (f.pending.size() > 1 && f.access == Access::read_write &&
        end - start <= longest_joined_write) {
        std::vector<std::uint8_t> span(static_cast<std::size_t>(end - start), 0);
        if (read_fully(f.fd, start, span.data(), span.size()) < 0) return errno;
        overlay_pending(f, start, span.data(), span.size());
        if (int e = write_fully(f.fd, start, span.data(), span.size())) return e;
    } else if (int e = write_pending(f, f.fd)) {
        return e;
    }
    return sync_file(f.fd);
}

// Files up to this length are replaced by a synced copy, so that a program
// stopped mid-save keeps its old file whole. A save is 159 bytes; a longer
// file holds another program's bytes after it, and a copy would cost time
// and disk in proportion to them (a sparse file of gigabytes would turn into
// gigabytes of disk). A longer file gets the pending bytes in place.
constexpr std::uint64_t longest_copied_file = 64 * 1024;

// A named copy: ".trmkp.dat.<pid>-<n>.tmp" beside "trmkp.dat".
std::string copy_name(const OpenFile& f) {
    static unsigned counter = 0;
    return "." + f.base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           ".tmp";
}

// The process that named this copy of base, or 0 when the name is no copy.
pid_t copy_owner(std::string_view name, const std::string& base) {
    const std::string prefix = "." + base + ".";
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return 0;
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i == dash) continue;
        if (name[i] < '0' || name[i] > '9') return 0;
        if (i < dash && (pid = pid * 10 + (name[i] - '0')) > 0x7fffffff) return 0;
    }
    return static_cast<pid_t>(pid);
}

// Removes the named copies of a program that is gone: one killed between
// naming its copy and the rename.
void remove_stale_copies(const OpenFile& f) {
    const int fd = ::openat(f.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = copy_owner(e->d_name, f.base);
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            ::unlinkat(f.dir_fd, e->d_name, 0);
    }
    ::closedir(dir);
}

// The copy without a name (it vanishes with the program), or -1.
int create_unnamed(const OpenFile& f) {
    int e = file_fault(FileCall::create_temp, f.dir_fd);
    if (e == 0) e = file_fault(FileCall::create_unnamed, f.dir_fd);
    if (e) {
        errno = e;
        return -1;
    }
    return ::openat(f.dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Names the unnamed copy in the file's folder; false when it cannot.
bool name_copy(const OpenFile& f, int tmp, std::string& name) {
    const std::string by_fd = "/proc/self/fd/" + std::to_string(tmp);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = copy_name(f);
        // The first needs CAP_DAC_READ_SEARCH, the second /proc.
        if (::linkat(tmp, "", f.dir_fd, candidate.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, by_fd.c_str(), f.dir_fd, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
            name = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The copy with a name from the start, or -1.
int create_named(const OpenFile& f, std::string& name) {
    if (int e = file_fault(FileCall::create_temp, f.dir_fd)) {
        errno = e;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = copy_name(f);
        const int fd =
            ::openat(f.dir_fd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) name = candidate;
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Reads size bytes at offset of from into to; 0 or the error.
int copy_bytes(int from, int to, std::uint64_t offset, std::uint64_t size,
               std::vector<std::uint8_t>& chunk) {
    while (size > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size));
        const long long n = read_fully(from, offset, chunk.data(), want);
        if (n < 0) return errno;
        if (n == 0) return 0;  // the file got shorter meanwhile
        if (int e = write_fully(to, offset, chunk.data(), static_cast<std::size_t>(n))) return e;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    return 0;
}

// Old bytes, then the pending ones, into the copy; 0 or the error. Only
// the old file's data is copied, so its holes stay holes.
int fill_copy(const OpenFile& f, int tmp, const struct stat& st) {
    std::vector<std::uint8_t> chunk(1 << 16);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t offset = 0;
    while (offset < size) {
        off_t data = ::lseek(f.fd, static_cast<off_t>(offset), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
        off_t hole = data < 0 ? -1 : ::lseek(f.fd, data, SEEK_HOLE);
        if (hole < 0) {  // no hole lookup here: all of it is data
            data = static_cast<off_t>(offset);
            hole = static_cast<off_t>(size);
        }
        if (static_cast<std::uint64_t>(data) >= size) break;
        const auto to = std::min(static_cast<std::uint64_t>(hole), size);
        if (int e = copy_bytes(f.fd, tmp, static_cast<std::uint64_t>(data),
                               to - static_cast<std::uint64_t>(data), chunk))
            return e;
        offset = to;
    }
    if (::ftruncate(tmp, st.st_size) != 0) return errno;
    if (int e = write_pending(f, tmp)) return e;
    if (::fchmod(tmp, st.st_mode & 07777) != 0) return errno;
    return sync_file(tmp);
}

constexpr int no_copy_here = -1;   // write in place instead
constexpr int cannot_unname = -2;  // make a named copy instead
constexpr int moved = -3;          // another file stands under the name now

// Whether the file held is still the one its name leads to, looked up in the
// folder held: 0, moved, or the error of the look-up. Another copy of the
// game may have renamed its own save over the name since the open (or a
// player removed it); bytes written to the file held would then be in a file
// that no name holds. st gets the file held. Without a folder, any name
// holding the file will do.
int check_named(const OpenFile& f, struct stat& st) {
    if (int e = file_fault(FileCall::look_up, f.dir_fd)) return e;
    if (::fstat(f.fd, &st) != 0) return errno;
    if (st.st_nlink == 0) return moved;
    if (f.dir_fd < 0) return 0;
    struct stat named {};
    if (::fstatat(f.dir_fd, f.base.c_str(), &named, 0) != 0) return errno == ENOENT ? moved : errno;
    return named.st_dev == st.st_dev && named.st_ino == st.st_ino ? 0 : moved;
}

// Replaces the file by a synced copy holding the pending bytes: 0, the
// error (the old file is then untouched), no_copy_here, cannot_unname or
// moved. The old bytes are read through the file held, never the name, and
// the copy takes the name only if the name still leads to that file.
int replace(const OpenFile& f, const struct stat& st, bool unnamed) {
    std::string name;
    const int tmp = unnamed ? create_unnamed(f) : create_named(f, name);
    if (tmp < 0) return unnamed ? cannot_unname : no_copy_here;
    auto discard = [&] {
        ::close(tmp);
        if (!name.empty()) ::unlinkat(f.dir_fd, name.c_str(), 0);
    };
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(tmp, st.st_uid, st.st_gid) != 0) {
        discard();
        return no_copy_here;
    }
    int e = fill_copy(f, tmp, st);
    if (e == 0 && unnamed && !name_copy(f, tmp, name)) {
        discard();
        return cannot_unname;
    }
    if (::close(tmp) != 0 && e == 0) e = errno;
    struct stat now {};
    if (e == 0) e = check_named(f, now);
    if (e == 0) {
        if (int r = file_fault(FileCall::rename, f.dir_fd))
            e = r;
        else if (::renameat(f.dir_fd, name.c_str(), f.dir_fd, f.base.c_str()) != 0)
            e = errno;
    }
    if (e != 0) {
        if (!name.empty()) ::unlinkat(f.dir_fd, name.c_str(), 0);
        return e;
    }
    sync_folder(f.dir_fd);
    return 0;
}

// Puts the pending bytes into the file the name leads to now: 0, moved, or
// the error. Only a plain, singly linked file of a save's size standing under
// the name itself is replaced; anything else keeps its identity and is
// written in place. In place, the name is looked up again after the flush,
// so that a save that went to a file another program had just moved away is
// made again.
int commit_to_named(const OpenFile& f) {
    struct stat st {};
    if (int e = check_named(f, st)) return e;
    struct stat itself {};
    if (f.access == Access::read_write && f.dir_fd >= 0 && S_ISREG(st.st_mode) &&
        st.st_nlink == 1 && static_cast<std::uint64_t>(st.st_size) <= longest_copied_file &&
        ::fstatat(f.dir_fd, f.base.c_str(), &itself, AT_SYMLINK_NOFOLLOW) == 0 &&
        itself.st_dev == st.st_dev && itself.st_ino == st.st_ino) {
        int e = replace(f, st, true);
        if (e == cannot_unname) e = replace(f, st, false);
        if (e != no_copy_here) return e;
    }
    if (int e = commit_in_place(f)) return e;
    return check_named(f, st);
}

// The file under the name now, in place of the one held: 0 or the error.
int reopen(OpenFile& f) {
    if (f.dir_fd < 0) return ESTALE;
    Access access = Access::read_write;
    const int fd = open_as_allowed(f.dir_fd, f.base, false, access);
    if (fd < 0) return errno;
    if (int e = keep_if_regular(fd)) {
        ::close(fd);
        return e == not_regular ? EACCES : e;
    }
    ::close(f.fd);
    f.fd = fd;
    f.access = access;
    return 0;
}

// A save that finds another file under its name starts again against it,
// this often at most, and then fails rather than race on.
constexpr int most_saves_against_moves = 8;

// Puts the pending bytes on the disk; 0 or the error. On an error the old
// file is untouched, except when it had to be written in place.
int commit(OpenFile& f) {
    if (f.pending.empty() || f.access == Access::read_only) return 0;
    if (f.dir_fd >= 0) remove_stale_copies(f);
    for (int attempt = 0; attempt < most_saves_against_moves; ++attempt) {
        const int e = commit_to_named(f);
        if (e != moved) return e;
        if (int r = reopen(f)) return r;
    }
    return ESTALE;
}

bool close_entry(int file_number, where at) {
    OpenFile* f = open_entry(file_number);
    if (!f) return true;
    const int e = commit(*f);
    release(*f);
    if (e == 0) return true;
    raise_transfer_error(e, at);
    return false;
}

}  // namespace

ByteRegion make_byte_region(void* storage, std::size_t length) { return {storage, length}; }

bool open_file(std::string_view name, int file_number, where at) {
    checkpoint();
    if (file_number < 1 || file_number > highest_file_number) {
        raise_error(errors::bad_file_number, at);
        return false;
    }
    if (open_entry(file_number)) {
        raise_error(errors::file_already_open, at);
        return false;
    }
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        raise_error(errors::file_not_found, at);
        return false;
    }

    const std::string path(name);
    Access access = Access::read_write;
    const int fd = open_as_allowed(AT_FDCWD, path, true, access);
    if (fd < 0) {
        // A FIFO without a reader or a socket fails to open (ENXIO): it is
        // refused like any other file that is not a regular one.
        const int e = errno;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            raise_error(errors::permission_denied, at);
        else
            raise_open_error(e, at);
        return false;
    }
    if (int e = keep_if_regular(fd)) {
        ::close(fd);
        if (e == not_regular)
            raise_error(errors::permission_denied, at);
        else
            raise_open_error(e, at);
        return false;
    }

    OpenFile& f = g_files[static_cast<std::size_t>(file_number)];
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    f.open = true;
    f.fd = fd;
    f.dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    f.base = slash == std::string::npos ? path : path.substr(slash + 1);
    f.access = access;
    return true;
}

namespace {

// The open file and byte offset of a read or write; null once the error
// has been raised.
OpenFile* transfer_target(int file_number, double position, long long& offset, where at) {
    OpenFile* f = open_entry(file_number);
    if (!f) {
        raise_error(errors::bad_file_number, at);
        return nullptr;
    }
    offset = offset_of(position);
    if (offset < 0) {
        raise_error(errors::bad_record_number, at);
        return nullptr;
    }
    return f;
}

}  // namespace

bool file_read_at(int file_number, double position, ByteRegion region, where at) {
    checkpoint();
    long long offset = 0;
    OpenFile* f = transfer_target(file_number, position, offset, at);
    if (!f) return false;
    if (f->access == Access::write_only) {
        raise_error(errors::path_file_access, at);
        return false;
    }
    if (region.size == 0) return true;

    // Bytes past the end are not there: they read as 0.
    std::vector<std::uint8_t> bytes(region.size, 0);
    if (read_fully(f->fd, static_cast<std::uint64_t>(offset), bytes.data(), bytes.size()) < 0) {
        raise_transfer_error(errno, at);
        return false;
    }
    overlay_pending(*f, static_cast<std::uint64_t>(offset), bytes.data(), bytes.size());
    std::memcpy(region.data, bytes.data(), bytes.size());
    return true;
}

bool file_write_at(int file_number, double position, ByteRegion region, where at) {
    checkpoint();
    long long offset = 0;
    OpenFile* f = transfer_target(file_number, position, offset, at);
    if (!f) return false;
    if (f->access == Access::read_only) {
        raise_error(errors::path_file_access, at);
        return false;
    }
    if (region.size == 0) return true;
    add_pending(*f, static_cast<std::uint64_t>(offset),
                static_cast<const std::uint8_t*>(region.data), region.size);
    return true;
}

bool close_file(int file_number, where at) {
    checkpoint();
    return close_entry(file_number, at);
}

void abandon_files() {
    for (OpenFile& f : g_files)
        if (f.open) release(f);
}

namespace internal {

void reset_files() {
    abandon_files();
    clear_file_faults();
}

}  // namespace internal

}  // namespace platform
