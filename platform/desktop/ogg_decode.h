// Ogg Vorbis files decoded whole, with libvorbisfile. No file can make the
// decoder wait, crash or take much memory: only regular files are read, a
// file is opened without blocking, and the channels, the rate, the file's
// size and the decoded length are bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::desktop {

// A whole decoded file: interleaved 16-bit samples.
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// The bounds of a sound the game will decode. The longest is a little over
// three minutes of 44.1 kHz stereo; the game's own are a few seconds.
inline constexpr int min_sound_rate = 1000;
inline constexpr int max_sound_rate = 192000;
inline constexpr std::size_t max_sound_samples = std::size_t{1} << 24;  // 32 MB decoded
inline constexpr std::int64_t max_sound_file_bytes = std::int64_t{16} << 20;

// What a file was when it was looked at: a decode stands for the file as
// it was, and a file whose stamp changed is another file.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// False when there is nothing at the path.
bool stamp_file(const std::string& path, FileStamp& out);

// False, with `out` empty, when the file is missing, is not a regular file,
// is not Ogg Vorbis, is damaged, lies outside the bounds above, or memory
// runs short. Never blocks on a FIFO or a device. `read`, when given, gets
// the stamp of the very file that was read (left alone when none was).
bool decode_ogg(const std::string& path, Pcm& out, FileStamp* read = nullptr);

}  // namespace platform::desktop
