#include "audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ogg_decode.h"
#include "program_end.h"

namespace platform::desktop {
namespace {

enum class Phase { opening, ready, none };

// One decode of one file. Its samples wait here until the output is
// there, then live in an AL buffer, freed when the last handle, playing
// sound or cache entry lets go of it: never while a source holds it.
struct Sound {
    Pcm pcm;
    ALuint buffer = 0;
    ~Sound() {
        if (buffer) alDeleteBuffers(1, &buffer);
    }
};
using SoundPtr = std::shared_ptr<Sound>;

struct Voice {  // what a handle names
    SoundPtr sound;
    ALuint source = 0;        // 0 until the output is ready
    bool loop_asked = false;  // a loop asked before then
};

struct OneShot {
    ALuint source;
    SoundPtr sound;
};

struct Decoded {
    FileStamp stamp;
    SoundPtr sound;  // null: the file as it was does not decode
};

// The libraries' own lines on a machine without sound (ALSA's "ALSA lib",
// OpenAL Soft's "AL lib") stay off the terminal unless asked for: OpenAL
// Soft's log level is set only when the user has not set one, and ALSA's
// messages go to a handler that drops them.
void quiet_openal_log() {
    static std::once_flag once;
    std::call_once(once, [] { setenv("ALSOFT_LOGLEVEL", "0", 0); });
}

extern "C" void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return;  // kept open: OpenAL Soft loads the same library
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(drop_alsa_message);
    });
}

void close_output(const SoundEngine::Output& out) {
    if (out.context) alcDestroyContext(static_cast<ALCcontext*>(out.context));
    if (out.device) alcCloseDevice(static_cast<ALCdevice*>(out.device));
}

void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

struct SoundEngine::Core {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::atomic<Phase> phase{Phase::opening};  // changed under mutex
    std::atomic<int> decodes{0};

    std::mutex cache_mutex;
    std::map<std::string, Decoded> cache;

    std::mutex mutex;                 // everything below, and every AL call on a source
    std::condition_variable wake;     // the housekeeping thread
    std::condition_variable settled;  // the phase left opening
    Output output;
    std::vector<Voice> voices;  // handle n is voices[n - 1]
    std::deque<std::string> requests;
    std::vector<OneShot> one_shots;
    int decoding = 0;    // requests taken off the queue, not yet playing
    unsigned stops = 0;  // stop_all calls: a request taken before one is dropped
    bool quit = false;
    std::thread worker;

    SoundPtr sound_for(const std::string& file);
    ALuint buffer_of(Sound& sound);
    void bind(Voice& voice);
    Voice* voice(std::int32_t handle);
    void opened(Output out);
    void housekeeping();
    void reap_finished();
};

// ---- Decodes ----------------------------------------------------------------------

SoundPtr SoundEngine::Core::sound_for(const std::string& file) {
    FileStamp now;
    if (!stamp_file(file, now)) {
        std::lock_guard lock(cache_mutex);
        cache.erase(file);  // removed: silence, and its decode is let go
        return nullptr;
    }
    {
        std::lock_guard lock(cache_mutex);
        if (auto it = cache.find(file); it != cache.end() && it->second.stamp == now)
            return it->second.sound;
    }
    FileStamp read = now;
    SoundPtr sound;
    try {
        ++decodes;
        Pcm pcm;
        if (decode_ogg(file, pcm, &read)) {
            sound = std::make_shared<Sound>();
            sound->pcm = std::move(pcm);
        }
        std::lock_guard lock(cache_mutex);
        cache.insert_or_assign(file, Decoded{read, sound});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return sound;
}

// Called with `mutex` held, once the output is ready.
ALuint SoundEngine::Core::buffer_of(Sound& sound) {
    if (sound.buffer || sound.pcm.samples.empty()) return sound.buffer;
    const Pcm pcm = std::move(sound.pcm);  // the samples go to the buffer, or nowhere
    sound.pcm = Pcm{};
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {  // the mixer's memory is short: silence
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    sound.buffer = buffer;
    return buffer;
}

static ALuint new_source(ALuint buffer) {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return 0;
    }
    return source;
}

// Called with `mutex` held, once the output is ready.
void SoundEngine::Core::bind(Voice& v) {
    if (!v.source && v.sound) {
        if (const ALuint buffer = buffer_of(*v.sound)) v.source = new_source(buffer);
        if (v.source && v.loop_asked) {
            alSourcei(v.source, AL_LOOPING, AL_TRUE);
            alSourcePlay(v.source);
        }
    }
    v.loop_asked = false;
}

Voice* SoundEngine::Core::voice(std::int32_t handle) {
    if (handle < 1 || handle > static_cast<std::int32_t>(voices.size())) return nullptr;
    return &voices[handle - 1];
}

// ---- The output -------------------------------------------------------------------

SoundEngine::Output SoundEngine::open_default_output() {
    quiet_alsa();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return {};
    // OpenAL Soft falls back to a device that plays into nothing; that is
    // no sound output.
    const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    if (name && std::strcmp(name, "No Output") == 0) {
        alcCloseDevice(device);
        return {};
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return {};
    }
    return {device, context};
}

// On the opening thread, with what it opened.
void SoundEngine::Core::opened(Output out) {
    std::unique_lock lock(mutex);
    bool ready = false;
    if (out.context && alcMakeContextCurrent(static_cast<ALCcontext*>(out.context))) {
        try {
            worker = std::thread([this] { housekeeping(); });
            ready = true;
        } catch (const std::system_error&) {
            alcMakeContextCurrent(nullptr);
        }
    }
    if (ready) {
        output = out;
        for (Voice& v : voices) bind(v);
        phase = Phase::ready;
        lock.unlock();
        settled.notify_all();
        return;
    }
    // Silent for good. What was opened is let go and the line is said
    // before the phase says so (this thread is then done with OpenAL),
    // outside the lock, and without ever waiting on standard error: a full
    // pipe nobody reads holds neither the game's sound calls nor the end.
    lock.unlock();
    close_output(out);
    say_line("no sound output; the game plays silent");
    lock.lock();
    phase = Phase::none;
    for (Voice& v : voices) v.sound.reset();  // the samples waiting for the output
    lock.unlock();
    settled.notify_all();
    std::lock_guard cache_lock(cache_mutex);
    cache.clear();
}

SoundEngine::SoundEngine() : SoundEngine(open_default_output) {}

SoundEngine::SoundEngine(OutputOpener opener) : core_(std::make_shared<Core>()) {
    quiet_openal_log();  // before OpenAL's first call, which reads it
    try {
        std::thread([core = core_, opener = std::move(opener)] {
            name_thread("sound-output");
            Output out;
            try {
                out = opener();
            } catch (...) {
                out = {};
            }
            core->opened(out);
        }).detach();
    } catch (const std::system_error&) {
        core_->opened({});
    }
}

// The program itself never comes here (it ends without taking anything
// down, program_end.h); engines made and let go by the tests do.
SoundEngine::~SoundEngine() {
    Core& c = *core_;
    std::thread worker;
    {
        std::unique_lock lock(c.mutex);
        // The opening is waited for however long it takes. A test's process
        // ends soon after, and OpenAL's own teardown at the exit frees what
        // an opening inside the library still uses (its configuration, its
        // devices). Under ThreadSanitizer on a busy machine an opening takes
        // seconds: the context's first allocation is megabytes of zeroes.
        c.settled.wait(lock, [&] { return c.phase != Phase::opening; });
        c.quit = true;
        worker = std::move(c.worker);
    }
    c.wake.notify_all();
    if (worker.joinable()) worker.join();
    if (c.phase != Phase::ready) return;  // nothing was kept open
    std::lock_guard lock(c.mutex);
    for (Voice& v : c.voices) {
        if (!v.source) continue;
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (OneShot& o : c.one_shots) {
        alSourceStop(o.source);
        alDeleteSources(1, &o.source);
    }
    c.voices.clear();
    c.one_shots.clear();
    {
        std::lock_guard cache_lock(c.cache_mutex);
        c.cache.clear();
    }
    alcMakeContextCurrent(nullptr);
    close_output(c.output);
    c.output = {};
}

bool SoundEngine::available() const { return core_->phase == Phase::ready; }

bool SoundEngine::wait_for_output(std::chrono::milliseconds limit) {
    std::unique_lock lock(core_->mutex);
    core_->settled.wait_for(lock, limit, [&] { return core_->phase != Phase::opening; });
    return core_->phase == Phase::ready;
}

// ---- The game's calls -----------------------------------------------------------------

std::int32_t SoundEngine::open(std::string_view file) {
    Core& c = *core_;
    {
        std::unique_lock lock(c.mutex);
        c.settled.wait_until(lock, c.started + sound_output_bound,
                             [&] { return c.phase != Phase::opening; });
        if (c.phase == Phase::none) return 0;
    }
    try {
        const SoundPtr sound = c.sound_for(std::string(file));
        if (!sound) return 0;
        std::lock_guard lock(c.mutex);
        c.voices.reserve(c.voices.size() + 1);
        Voice v{sound};
        if (c.phase == Phase::ready) {
            const ALuint buffer = c.buffer_of(*sound);
            if (!buffer || !(v.source = new_source(buffer))) return 0;
        } else if (c.phase == Phase::none) {
            return 0;
        }
        c.voices.push_back(std::move(v));
        return static_cast<std::int32_t>(c.voices.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void SoundEngine::play(std::int32_t handle) {
    std::lock_guard lock(core_->mutex);
    Voice* v = core_->voice(handle);
    if (!v) return;
    v->loop_asked = false;  // played once before the output is there: not heard
    if (!v->source) return;
    alSourcei(v->source, AL_LOOPING, AL_FALSE);
    alSourceRewind(v->source);
    alSourcePlay(v->source);
}

void SoundEngine::loop(std::int32_t handle) {
    std::lock_guard lock(core_->mutex);
    Voice* v = core_->voice(handle);
    if (!v) return;
    if (!v->source) {
        v->loop_asked = true;
        return;
    }
    const ALuint s = v->source;
    ALint state = 0, looping = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    alGetSourcei(s, AL_LOOPING, &looping);
    if (state == AL_PLAYING && looping) return;  // already looping: undisturbed
    alSourcei(s, AL_LOOPING, AL_TRUE);
    alSourceRewind(s);
    alSourcePlay(s);
}

void SoundEngine::stop(std::int32_t handle) {
    std::lock_guard lock(core_->mutex);
    Voice* v = core_->voice(handle);
    if (!v) return;
    v->loop_asked = false;
    if (!v->source) return;
    alSourceStop(v->source);
    alSourceRewind(v->source);
}

void SoundEngine::play_file(std::string_view file) {
    Core& c = *core_;
    if (c.phase != Phase::ready) return;  // no output (yet): silence
    try {
        std::lock_guard lock(c.mutex);
        c.requests.emplace_back(file);
    } catch (const std::bad_alloc&) {
        return;
    }
    c.wake.notify_all();
}

void SoundEngine::stop_all() {
    Core& c = *core_;
    std::lock_guard lock(c.mutex);
    c.requests.clear();
    ++c.stops;
    for (Voice& v : c.voices) {
        v.loop_asked = false;
        if (!v.source) continue;
        alSourceStop(v.source);
        alSourceRewind(v.source);
    }
    for (OneShot& o : c.one_shots) {
        alSourceStop(o.source);
        alDeleteSources(1, &o.source);
    }
    c.one_shots.clear();
}

int SoundEngine::instances() {
    std::lock_guard lock(core_->mutex);
    return static_cast<int>(core_->requests.size() + core_->one_shots.size()) + core_->decoding;
}

int SoundEngine::decodes() const { return core_->decodes; }

SoundEngine::State SoundEngine::state(std::int32_t handle) {
    std::lock_guard lock(core_->mutex);
    const Voice* v = core_->voice(handle);
    if (!v || !v->source) return {};
    ALint playing = 0, looping = 0;
    ALfloat seconds = 0;
    alGetSourcei(v->source, AL_SOURCE_STATE, &playing);
    alGetSourcei(v->source, AL_LOOPING, &looping);
    alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
    return {playing == AL_PLAYING, looping != 0, seconds};
}

// ---- Housekeeping -----------------------------------------------------------------

void SoundEngine::Core::reap_finished() {
    std::lock_guard lock(mutex);
    std::erase_if(one_shots, [](OneShot& o) {
        ALint state = 0;
        alGetSourcei(o.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return false;
        alDeleteSources(1, &o.source);
        return true;  // its sound is let go after its source
    });
}

void SoundEngine::Core::housekeeping() {
    name_thread("sound");
    std::unique_lock lock(mutex);
    while (!quit) {
        wake.wait_for(lock, std::chrono::milliseconds(50),
                      [this] { return quit || !requests.empty(); });
        while (!quit && !requests.empty()) {
            std::string file = std::move(requests.front());
            requests.pop_front();
            ++decoding;
            const unsigned stops_then = stops;
            lock.unlock();
            const SoundPtr sound = sound_for(file);
            lock.lock();
            --decoding;
            if (!sound || stops_then != stops) continue;
            try {
                one_shots.reserve(one_shots.size() + 1);
            } catch (const std::bad_alloc&) {
                continue;
            }
            const ALuint buffer = buffer_of(*sound);
            const ALuint source = buffer ? new_source(buffer) : 0;
            if (!source) continue;
            alSourcePlay(source);
            one_shots.push_back({source, sound});
        }
        lock.unlock();
        reap_finished();
        lock.lock();
    }
}

}  // namespace platform::desktop
