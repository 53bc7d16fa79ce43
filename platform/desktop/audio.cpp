#include "audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cstring>

namespace platform::desktop {

SoundEngine::SoundEngine() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return;
    // OpenAL Soft falls back to a device that plays into nothing; that is
    // no sound output.
    const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    if (name && std::strcmp(name, "No Output") == 0) {
        alcCloseDevice(device);
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    device_ = device;
    context_ = context;
    worker_ = std::thread([this] { housekeeping(); });
}

SoundEngine::~SoundEngine() {
    if (!context_) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
    for (ALuint s : handles_) {
        alSourceStop(s);
        alDeleteSources(1, &s);
    }
    for (ALuint s : one_shots_) {
        alSourceStop(s);
        alDeleteSources(1, &s);
    }
    for (auto& [name, buffer] : cache_)
        if (buffer) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

SoundEngine::Buffer SoundEngine::buffer_for(const std::string& file) {
    {
        std::lock_guard lock(cache_mutex_);
        if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    }
    Pcm pcm;
    ALuint buffer = 0;
    if (decode_ogg(file, pcm)) {
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() == AL_NO_ERROR) {
            alBufferData(buffer, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                         pcm.samples.data(),
                         static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.rate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
        } else {
            buffer = 0;
        }
    }
    // A failure is not kept: the file may be put back while the game runs.
    if (!buffer) return 0;
    std::lock_guard lock(cache_mutex_);
    auto [it, inserted] = cache_.emplace(file, buffer);
    if (!inserted) alDeleteBuffers(1, &buffer);  // decoded twice at once
    return it->second;
}

std::int32_t SoundEngine::open(std::string_view file) {
    if (!context_) return 0;
    const Buffer buffer = buffer_for(std::string(file));
    if (!buffer) return 0;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    std::lock_guard lock(mutex_);
    handles_.push_back(source);
    return static_cast<std::int32_t>(handles_.size());
}

unsigned int SoundEngine::source_of(std::int32_t handle) {
    std::lock_guard lock(mutex_);
    if (handle < 1 || handle > static_cast<std::int32_t>(handles_.size())) return 0;
    return handles_[handle - 1];
}

void SoundEngine::play(std::int32_t handle) {
    const ALuint s = source_of(handle);
    if (!s) return;
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourceRewind(s);
    alSourcePlay(s);
}

void SoundEngine::loop(std::int32_t handle) {
    const ALuint s = source_of(handle);
    if (!s) return;
    ALint state = 0, looping = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    alGetSourcei(s, AL_LOOPING, &looping);
    if (state == AL_PLAYING && looping) return;  // already looping: undisturbed
    alSourcei(s, AL_LOOPING, AL_TRUE);
    alSourceRewind(s);
    alSourcePlay(s);
}

void SoundEngine::stop(std::int32_t handle) {
    const ALuint s = source_of(handle);
    if (!s) return;
    alSourceStop(s);
    alSourceRewind(s);
}

void SoundEngine::play_file(std::string_view file) {
    if (!context_) return;
    {
        std::lock_guard lock(mutex_);
        requests_.emplace_back(file);
    }
    wake_.notify_all();
}

void SoundEngine::stop_all() {
    if (!context_) return;
    std::lock_guard lock(mutex_);
    requests_.clear();
    ++stops_;
    for (ALuint s : handles_) {
        alSourceStop(s);
        alSourceRewind(s);
    }
    for (ALuint s : one_shots_) {
        alSourceStop(s);
        alDeleteSources(1, &s);
    }
    one_shots_.clear();
}

int SoundEngine::instances() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size() + one_shots_.size()) + decoding_;
}

SoundEngine::State SoundEngine::state(std::int32_t handle) {
    const ALuint s = source_of(handle);
    if (!s) return {};
    ALint playing = 0, looping = 0;
    ALfloat seconds = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &playing);
    alGetSourcei(s, AL_LOOPING, &looping);
    alGetSourcef(s, AL_SEC_OFFSET, &seconds);
    return {playing == AL_PLAYING, looping != 0, seconds};
}

void SoundEngine::reap_finished() {
    std::lock_guard lock(mutex_);
    std::erase_if(one_shots_, [](ALuint s) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return false;
        alDeleteSources(1, &s);
        return true;
    });
}

void SoundEngine::housekeeping() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        wake_.wait_for(lock, std::chrono::milliseconds(50),
                       [this] { return quit_ || !requests_.empty(); });
        while (!quit_ && !requests_.empty()) {
            std::string file = std::move(requests_.front());
            requests_.pop_front();
            ++decoding_;
            const unsigned stops = stops_;
            lock.unlock();
            const Buffer buffer = buffer_for(file);
            ALuint source = 0;
            if (buffer) {
                alGetError();
                alGenSources(1, &source);
                if (alGetError() != AL_NO_ERROR) source = 0;
            }
            lock.lock();
            --decoding_;
            if (source && stops != stops_) {
                alDeleteSources(1, &source);
            } else if (source) {
                alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
                alSourcePlay(source);
                one_shots_.push_back(source);
            }
        }
        lock.unlock();
        reap_finished();
        lock.lock();
    }
}

}  // namespace platform::desktop
