// Test support for the game: a fixture for single sections, and a runner
// for the whole program on the headless backend with keys scheduled by
// frame number.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "font_8x8.h"  // the glyph table the game is drawn with
#include "headless.h"
#include "platform.h"
#include "runtime.h"
#include "sections.h"
#include "state.h"

namespace testing_support {

inline void push_key(std::string_view key) {
    if (key.size() == 2 && key[0] == '\0')
        platform::key_ring().push(platform::KeyEntry::extended(static_cast<std::uint8_t>(key[1])));
    else
        for (char c : key) platform::key_ring().push(platform::KeyEntry::character(c));
}

// Sets the generator to a state from which the next draws give these rolls
// ({n, v}: a roll of n gives v), in order. False when no state does.
inline bool set_rolls(std::initializer_list<std::pair<double, double>> rolls) {
    for (std::uint32_t s = 0; s < (1u << 24); ++s) {
        platform::set_random_state(s);
        bool fits = true;
        for (const auto& [n, v] : rolls)
            if (platform::floor_value(double(platform::random_number()) * n) != v) {
                fits = false;
                break;
            }
        if (fits) {
            platform::set_random_state(s);
            return true;
        }
    }
    return false;
}

// The virtual screen from (x0, y0) against a picture, one character per
// pixel: a hex digit for a colour, '.' for `blank`. Shows both on failure.
inline ::testing::AssertionResult screen_shows(int x0, int y0, const std::vector<std::string>& rows,
                                               int blank = 0) {
    std::string want, got;
    bool same = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            const int colour = ch == '.' ? blank : std::stoi(std::string(1, ch), nullptr, 16);
            const int p = platform::pixel(x0 + int(c), y0 + int(r));
            same = same && p == colour;
            got += p == blank ? '.' : p < 16 ? "0123456789ABCDEF"[p] : '?';
        }
        want += rows[r] + "\n";
        got += "\n";
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x0 << ", " << y0 << ")\nwant:\n"
                                         << want << "got:\n"
                                         << got;
}

// Text row `row` (1..25) as printed in colour `fg`: each cell is the
// printable character whose glyph's set pixels are exactly the cell's
// pixels in `fg`; '?' when none is; trailing blanks dropped.
inline std::string text_row(int row, int fg) {
    std::string out;
    for (int col = 0; col < 40; ++col) {
        std::uint8_t cell[8] = {};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (platform::pixel(col * 8 + x, (row - 1) * 8 + y) == fg)
                    cell[y] = static_cast<std::uint8_t>(cell[y] | (0x80 >> x));
        char found = '?';
        for (int ch = 32; ch < 127 && found == '?'; ++ch)
            if (std::equal(cell, cell + 8, platform::font::glyphs[ch]))
                found = static_cast<char>(ch);
        out += found;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// For tests of single sections: program-start state, the screen mode set.
class SectionTest : public ::testing::Test {
protected:
    platform::HeadlessBackend backend;
    void SetUp() override {
        game::reset_state();
        platform::start(backend);
        platform::set_screen_mode();
    }
};

// The whole program, from title_screen on.
struct GameRun {
    platform::HeadlessBackend backend;
    // Keys pushed at the head of frame n (read by that frame's key loop);
    // keys[0] are waiting before the program starts (the main menu).
    std::map<int, std::vector<std::string>> keys;
    // Called at the head of frame n, before keys[n] are pushed: the state
    // and the virtual screen are those at the end of frame n - 1.
    std::function<void(int frame)> on_frame;
    // The run is stopped at the head of this frame (after on_frame), so the
    // last frame that ran is stop_at - 1. 0: run until the program ends.
    int stop_at = 0;

    bool ended_by_program = false;  // end_program, not the harness
    int frames = 0;                 // display_frame calls made

    void run() {
        game::reset_state();
        platform::start(backend);
        backend.on_display = [this](int frame) {
            frames = frame;
            if (on_frame) on_frame(frame);
            if (stop_at > 0 && frame >= stop_at) {
                backend.stop = true;
                return;
            }
            auto it = keys.find(frame);
            if (it != keys.end())
                for (const auto& k : it->second) push_key(k);
        };
        if (auto it = keys.find(0); it != keys.end())
            for (const auto& k : it->second) push_key(k);
        platform::run_program([] { game::run_game(); });
        ended_by_program = !backend.stop;
    }
};

}  // namespace testing_support
