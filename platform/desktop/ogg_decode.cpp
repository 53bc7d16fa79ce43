#include "ogg_decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform::desktop {
namespace {

// The open descriptor that libvorbisfile reads through. It is read as a
// stream from the front: no seeking, so a damaged file is read once and
// never searched from its end.
struct Source {
    int fd = -1;
    std::int64_t left = max_sound_file_bytes;  // a file that grows is cut here
    ~Source() {
        if (fd >= 0) ::close(fd);
    }
};

std::size_t read_source(void* to, std::size_t size, std::size_t count, void* from) {
    auto& source = *static_cast<Source*>(from);
    if (size == 0) return 0;
    const std::size_t want = std::min<std::size_t>(
        size * count, static_cast<std::size_t>(std::max<std::int64_t>(source.left, 0)));
    if (want == 0) {
        errno = source.left > 0 ? 0 : EFBIG;
        return 0;
    }
    for (;;) {
        const ssize_t got = ::read(source.fd, to, want);
        if (got >= 0) {
            source.left -= got;
            errno = 0;  // 0 bytes and no error is the end of the file
            return static_cast<std::size_t>(got) / size;
        }
        if (errno != EINTR) return 0;  // errno set: a read error
    }
}

constexpr ov_callbacks stream_callbacks = {read_source, nullptr, nullptr, nullptr};

struct Vorbis {
    OggVorbis_File file{};
    bool open = false;
    ~Vorbis() {
        if (open) ov_clear(&file);
    }
};

bool decode(Source& source, Pcm& out) {
    Vorbis vorbis;
    if (ov_open_callbacks(&source, &vorbis.file, nullptr, 0, stream_callbacks) != 0) return false;
    vorbis.open = true;
    const vorbis_info* info = ov_info(&vorbis.file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < min_sound_rate ||
        info->rate > max_sound_rate)
        return false;
    const int channels = info->channels;
    const long rate = info->rate;

    std::vector<std::int16_t> samples;
    std::int16_t block[4096];
    for (;;) {
        int link = 0;
        const long bytes = ov_read(&vorbis.file, reinterpret_cast<char*>(block), sizeof block,
                                   0 /* little-endian */, 2, 1 /* signed */, &link);
        if (bytes == 0) break;
        if (bytes == OV_HOLE) continue;  // a lost or damaged page: the rest goes on
        if (bytes < 0) return false;
        // A chained file whose later part has another layout is not one sound.
        info = ov_info(&vorbis.file, -1);
        if (!info || info->channels != channels || info->rate != rate) return false;
        const std::size_t n = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
        if (n > max_sound_samples - samples.size()) return false;  // too long
        if (samples.size() + n > samples.capacity())
            samples.reserve(
                std::min(max_sound_samples, std::max(2 * samples.capacity(), samples.size() + n)));
        samples.insert(samples.end(), block, block + n);
    }
    if (samples.empty() || samples.size() % channels != 0) return false;
    out.channels = channels;
    out.rate = static_cast<int>(rate);
    out.samples = std::move(samples);
    return true;
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    s.changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

bool stamp_file(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = stamp_of(st);
    return true;
}

bool decode_ogg(const std::string& path, Pcm& out, FileStamp* read) {
    out = Pcm{};
    Source source;
    // Non-blocking: a FIFO or a device opens at once, and is then refused.
    source.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source.fd < 0) return false;
    struct stat st {};
    if (::fstat(source.fd, &st) != 0) return false;
    if (read) *read = stamp_of(st);
    if (!S_ISREG(st.st_mode) || st.st_size > max_sound_file_bytes) return false;
    try {
        return decode(source, out);
    } catch (const std::bad_alloc&) {
        // A long sound on a machine short of memory: that sound is silent.
        out = Pcm{};
        return false;
    }
}

}  // namespace platform::desktop
