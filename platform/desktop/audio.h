// The sound engine: OpenAL mixes, libvorbisfile decodes (ogg_decode.h).
//
// The output is opened on a thread of its own ("sound-output"): a sound
// server that takes the connection and never answers holds that thread,
// not the program's start or its end. Until the output is there the game
// plays silent: open gives handles for the files that decode, bound to
// real sources once the output is ready; a loop asked before then starts
// when it is; a sound played once before then is not heard. A machine
// without sound output is known within a short bound of the start, and
// open then gives 0.
//
// A decode, good or failed, stands for the file as it was (its stamp): a
// changed file is decoded again, a removed one is silence, and an unchanged
// file that failed is not tried again. A handle keeps what it decoded.
// Sounds started by name play on sources of their own and are freed by the
// housekeeping thread ("sound") when done.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace platform::desktop {

class SoundEngine {
public:
    // An opened output, or none (both null).
    struct Output {
        void* device = nullptr;   // ALCdevice*
        void* context = nullptr;  // ALCcontext*, not yet current
    };
    using OutputOpener = std::function<Output()>;
    // The machine's default output. May wait long on a hung sound server.
    static Output open_default_output();

    SoundEngine();  // the default output; silent when there is none
    explicit SoundEngine(OutputOpener opener);
    // Waits for an opening under way to finish, so that no thread of the
    // engine is left inside OpenAL. The program never comes here: it ends
    // without taking anything down.
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    bool available() const;  // the output is open
    // True once the output is open; false when there is none or the time is up.
    bool wait_for_output(std::chrono::milliseconds limit);

    std::int32_t open(std::string_view file);  // 0: no output, or no such sound
    void play(std::int32_t handle);
    void loop(std::int32_t handle);
    void stop(std::int32_t handle);
    void play_file(std::string_view file);  // returns at once
    void stop_all();

    // Sounds started by name that are queued or still playing.
    int instances();
    // Files decoded since the start, good or failed.
    int decodes() const;

    struct State {
        bool playing = false;
        bool looping = false;
        double seconds = 0;  // position in the sound
    };
    State state(std::int32_t handle);

    struct Core;

private:
    std::shared_ptr<Core> core_;  // shared with the opening thread
};

// How long open waits, from the engine's start, for the output to be
// known: a machine without one is silent from the first sound on.
inline constexpr std::chrono::milliseconds sound_output_bound{500};

}  // namespace platform::desktop
