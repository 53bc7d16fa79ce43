// The sound engine: OpenAL mixes, libvorbisfile decodes (ogg_decode.h).
// Decoded files are kept by name, so a file is decoded once; a file that
// was missing or could not be decoded is looked for again at its next use.
// Sounds started by name play on sources of their own and are freed by the
// housekeeping thread when done.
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

#include "ogg_decode.h"

namespace platform::desktop {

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
    std::map<std::string, Buffer> cache_;  // only files that decoded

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
