// The sound engine: OpenAL mixes, stb_vorbis decodes. Decoded files are
// kept by name, so a file is decoded once. Sounds started by name play on
// sources of their own and are freed by the housekeeping thread when done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::desktop {

// A whole decoded file: interleaved 16-bit samples.
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// False when the file is missing or not Ogg Vorbis.
bool decode_ogg(const std::string& path, Pcm& out);

class SoundEngine {
public:
    SoundEngine();  // opens the default output; silent when there is none
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    bool available() const { return context_ != nullptr; }

    std::int32_t open(std::string_view file);  // 0: no output, or no such sound
    void play(std::int32_t handle);
    void loop(std::int32_t handle);
    void stop(std::int32_t handle);
    void play_file(std::string_view file);  // returns at once
    void stop_all();

    // Sounds started by name that are queued or still playing.
    int instances();

    struct State {
        bool playing = false;
        bool looping = false;
        double seconds = 0;  // position in the sound
    };
    State state(std::int32_t handle);

private:
    using Buffer = unsigned int;  // ALuint; 0: the file could not be had
    Buffer buffer_for(const std::string& file);
    unsigned int source_of(std::int32_t handle);
    void housekeeping();
    void reap_finished();

    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*

    std::mutex cache_mutex_;
    std::map<std::string, Buffer> cache_;

    std::mutex mutex_;  // handles_, requests_, one_shots_, quit_
    std::condition_variable wake_;
    std::vector<unsigned int> handles_;  // handle n is handles_[n - 1]
    std::deque<std::string> requests_;
    std::vector<unsigned int> one_shots_;
    int decoding_ = 0;  // requests taken off the queue, not yet playing
    unsigned stops_ = 0;  // stop_all calls: a request taken before one is dropped
    bool quit_ = false;
    std::thread worker_;
};

}  // namespace platform::desktop
