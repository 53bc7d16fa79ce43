// Every input kept from fuzzing, run again through its target: the crashes
// once found, and the inputs that reach the corners (damaged save files,
// odd floats, bad pen paths, damaged sound files).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"
#include "../support/case_names.h"

namespace {

// Pairs a target's name, which picks both its input folder and the printed test name, with the
// function that takes the input bytes.
struct Target {
    const char* name;
    void (*body)(const std::uint8_t*, std::size_t);
};

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputRunsClean) {
    // Turns failures the targets report into failures of the current case rather than stopping, so
    // the remaining inputs still run and report.
    fuzz_targets::failure = [](const std::string& what) { ADD_FAILURE() << what; };
    const std::filesystem::path folder =
        std::filesystem::path(MOORKEEP_FUZZ_INPUTS) / GetParam().name;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    // Sorting gives a fixed replay order, since directory_iterator promises none.
    std::sort(inputs.begin(), inputs.end());
    // A missing or empty folder fails here instead of passing with nothing replayed.
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << folder;

    for (const auto& path : inputs) {
        // Every failure from this input carries the file's name.
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes; an empty file gives size 0.
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        GetParam().body(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay,
                         ::testing::Values(Target{"save_file_load", fuzz_targets::save_file_load},
                                           Target{"number_text", fuzz_targets::number_text},
                                           Target{"pen_path", fuzz_targets::pen_path},
                                           Target{"sound_file_decode",
                                                  fuzz_targets::sound_file_decode}),
                         testing_support::NameFrom(&Target::name));

}  // namespace
