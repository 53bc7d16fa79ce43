/*
 * Stands in for the machine by recording what the runtime asks of it: each present copies and
 * counts the frame, each pace_frame counts a displayed frame, and every sound or error-box call is
 * logged.
 */
#include "headless.h"

namespace platform {

void HeadlessBackend::present(const Pixels& pixels) {
    last_presented = pixels;
    ++presents;
    if (on_present) on_present(pixels);
}

void HeadlessBackend::pace_frame() {
    // Counted before on_display runs, so the first call passes 1.
    ++frames_displayed;
    if (on_display) on_display(frames_displayed);
}

void HeadlessBackend::record(SoundEvent::Kind kind, std::string_view file, std::int32_t handle) {
    sounds.push_back({kind, std::string(file), handle, frames_displayed});
}

std::int32_t HeadlessBackend::sound_open(std::string_view file) {
    // When sounds are off every open gets 0; otherwise handles count up from 1, so successive
    // opens give 1, 2, 3.
    const std::int32_t handle = sounds_available ? next_handle_++ : 0;
    record(SoundEvent::open, file, handle);
    return handle;
}

void HeadlessBackend::sound_play(std::int32_t handle) { record(SoundEvent::play, {}, handle); }
void HeadlessBackend::sound_loop(std::int32_t handle) { record(SoundEvent::loop, {}, handle); }
void HeadlessBackend::sound_stop(std::int32_t handle) { record(SoundEvent::stop, {}, handle); }
void HeadlessBackend::sound_play_file(std::string_view file) {
    record(SoundEvent::play_file, file, 0);
}
void HeadlessBackend::sound_stop_all() { record(SoundEvent::stop_all, {}, 0); }

bool HeadlessBackend::ask_continue(const std::string& title, const std::string& text) {
    error_boxes.push_back({title, text});
    // The runtime ends the program when this is false.
    return error_answer;
}

std::vector<std::string> HeadlessBackend::files_played() const {
    std::vector<std::string> out;
    for (const auto& e : sounds)
        if (e.kind == SoundEvent::play_file) out.push_back(e.file);
    return out;
}

}  // namespace platform
