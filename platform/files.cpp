// Binary files under file numbers 1 to 255.
//
// Writes are held in memory until close_file, which puts them on the disk as
// a whole: a new copy of the file is written next to it, synced, and renamed
// over the old one, so a program stopped half-way through a save keeps its
// old file. Where no copy can be made (a read-only folder, a write-only file,
// a linked file, a file of another owner), close_file writes in place and
// syncs.
#include <fcntl.h>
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

#include "headless.h"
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

// ---- Faults staged by tests --------------------------------------------------------

constexpr int file_call_kinds = static_cast<int>(FileCall::rename) + 1;
std::array<int, file_call_kinds> g_faults{};

// 0, or the error that a call of this kind must fail with.
int fault(FileCall call) { return g_faults[static_cast<int>(call)]; }

// ---- System calls, with the staged faults ----------------------------------------

int open_with(FileCall call, const std::string& name, int flags) {
    if (int e = fault(call)) {
        errno = e;
        return -1;
    }
    int fd;
    do fd = ::open(name.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to size bytes at offset; the count read (short at the end), or -1.
long long read_fully(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (int e = fault(FileCall::read)) {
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
    if (int e = fault(FileCall::write)) return e;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int sync_file(int fd) {
    if (int e = fault(FileCall::sync)) return e;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// ---- Error numbers ---------------------------------------------------------------------

bool is_refusal(int e) {
    return e == EACCES || e == EPERM || e == EROFS || e == ETXTBSY || e == EISDIR ||
           e == EBUSY || e == EAGAIN || e == EWOULDBLOCK;
}

void raise_open_error(int e, where at) {
    if (is_refusal(e)) return raise_error(70, "Permission denied", at);
    if (e == ENOENT || e == ENOTDIR || e == ELOOP || e == ENAMETOOLONG)
        return raise_error(76, "Path not found", at);
    if (e == ENXIO || e == ENODEV || e == ENOMEDIUM)
        return raise_error(68, "Device unavailable", at);
    raise_error(53, "File not found", at);
}

void raise_transfer_error(int e, where at) {
    if (e == EACCES || e == EPERM || e == EROFS || e == EAGAIN || e == EWOULDBLOCK)
        return raise_error(70, "Permission denied", at);
    raise_error(75, "Path/File access error", at);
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
void overlay_pending(const OpenFile& f, std::uint64_t offset, std::uint8_t* out,
                     std::size_t size) {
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

int commit_in_place(const OpenFile& f) {
    if (int e = write_pending(f, f.fd)) return e;
    return sync_file(f.fd);
}

// The new copy next to the file, or -1 when none can be made here.
int create_temp(const OpenFile& f, std::string& name) {
    if (int e = fault(FileCall::create_temp)) {
        errno = e;
        return -1;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = "." + f.base + "." + std::to_string(::getpid()) + "-" +
               std::to_string(counter++) + ".tmp";
        const int fd =
            ::openat(f.dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Old bytes, then the pending ones, into the copy; 0 or the error.
int fill_copy(const OpenFile& f, int tmp, const struct stat& st) {
    std::vector<std::uint8_t> chunk(1 << 16);
    std::uint64_t offset = 0;
    for (;;) {
        const long long n = read_fully(f.fd, offset, chunk.data(), chunk.size());
        if (n < 0) return errno;
        if (n == 0) break;
        if (int e = write_fully(tmp, offset, chunk.data(), static_cast<std::size_t>(n))) return e;
        offset += static_cast<std::uint64_t>(n);
    }
    if (int e = write_pending(f, tmp)) return e;
    if (::fchmod(tmp, st.st_mode & 07777) != 0) return errno;
    return sync_file(tmp);
}

// Puts the pending bytes on the disk; 0 or the error. On an error the old
// file is untouched, except when it had to be written in place.
int commit(const OpenFile& f) {
    if (f.pending.empty() || f.access == Access::read_only) return 0;
    if (f.access == Access::write_only || f.dir_fd < 0) return commit_in_place(f);

    // Only a plain, singly linked file still standing under its name is
    // replaced; anything else keeps its identity and is written in place.
    struct stat st {};
    struct stat named {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        ::fstatat(f.dir_fd, f.base.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != st.st_dev || named.st_ino != st.st_ino)
        return commit_in_place(f);

    std::string tmp_name;
    const int tmp = create_temp(f, tmp_name);
    if (tmp < 0) return commit_in_place(f);
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(tmp, st.st_uid, st.st_gid) != 0) {
        ::close(tmp);
        ::unlinkat(f.dir_fd, tmp_name.c_str(), 0);
        return commit_in_place(f);
    }

    int e = fill_copy(f, tmp, st);
    if (::close(tmp) != 0 && e == 0) e = errno;
    if (e == 0) {
        if (int r = fault(FileCall::rename))
            e = r;
        else if (::renameat(f.dir_fd, tmp_name.c_str(), f.dir_fd, f.base.c_str()) != 0)
            e = errno;
    }
    if (e != 0) {
        ::unlinkat(f.dir_fd, tmp_name.c_str(), 0);
        return e;
    }
    ::fsync(f.dir_fd);  // the rename itself; the new file is in place either way
    return 0;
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

void inject_file_fault(FileCall call, int error_number) {
    g_faults[static_cast<int>(call)] = error_number;
}

void clear_file_faults() { g_faults.fill(0); }

ByteRegion make_byte_region(void* storage, std::size_t length) { return {storage, length}; }

bool open_file(std::string_view name, int file_number, where at) {
    checkpoint();
    if (file_number < 1 || file_number > highest_file_number) {
        raise_error(52, "Bad file name or number", at);
        return false;
    }
    if (open_entry(file_number)) {
        raise_error(55, "File already open", at);
        return false;
    }
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        raise_error(53, "File not found", at);
        return false;
    }

    const std::string path(name);
    Access access = Access::read_write;
    int fd = open_with(FileCall::open_read_write, path, O_RDWR);
    if (fd < 0 && is_refusal(errno)) {
        access = Access::read_only;
        fd = open_with(FileCall::open_read_only, path, O_RDONLY);
    }
    if (fd < 0 && is_refusal(errno)) {
        access = Access::write_only;
        fd = open_with(FileCall::open_write_only, path, O_WRONLY);
    }
    if (fd < 0) {
        raise_open_error(errno, at);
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
        raise_error(52, "Bad file name or number", at);
        return nullptr;
    }
    offset = offset_of(position);
    if (offset < 0) {
        raise_error(63, "Bad record number", at);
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
        raise_error(75, "Path/File access error", at);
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
        raise_error(75, "Path/File access error", at);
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
