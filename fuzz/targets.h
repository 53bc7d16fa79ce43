// The bodies of the fuzz targets, shared by the libFuzzer entry points
// (entry.cpp, built with MOORKEEP_FUZZ) and the replay of the saved inputs
// (tests/fuzz_regress). Each takes any bytes; a fault shows as a crash, a
// sanitizer report or a call of `failure`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_targets {

// Called when a check fails; the fuzzer's default prints and aborts.
extern void (*failure)(const std::string& what);

// The bytes as the save file "trmkp.dat"; the load, and the new game it may
// run on into, and four frames of the game so started, with the bytes past
// the file's last field (offset 159 on) as the keys pressed.
void save_file_load(const std::uint8_t* data, std::size_t size);

// The first four bytes as a float, through number_to_string.
void number_text(const std::uint8_t* data, std::size_t size);

// A start point and colour from the first bytes, the rest as a pen path.
void pen_path(const std::uint8_t* data, std::size_t size);

// The bytes, with their Ogg page checksums made right, as a sound file
// decoded whole: a sound within the decoder's bounds, or none.
void sound_file_decode(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_targets
