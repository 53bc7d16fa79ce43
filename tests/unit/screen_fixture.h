// Test support for the virtual screen: a fresh runtime in screen mode, and
// screen regions as ASCII pictures, one character per palette index.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "headless.h"
#include "platform.h"
#include "runtime.h"

namespace screen_testing {

// Palette index -> picture character. Index 0 is '.', unlisted ones '?'.
using Legend = std::map<int, char>;

// Rows of the region joined by '\n', each row ending in '\n'.
inline std::string picture(int x0, int y0, int width, int height, const Legend& legend) {
    std::string out;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            const int p = platform::pixel(x, y);
            const auto it = legend.find(p);
            out += it != legend.end() ? it->second : (p == 0 ? '.' : '?');
        }
        out += '\n';
    }
    return out;
}

inline int count_pixels(int colour) {
    int n = 0;
    for (const auto p : platform::screen_pixels()) n += (p == colour);
    return n;
}

class ScreenTest : public ::testing::Test {
protected:
    platform::HeadlessBackend backend;
    void SetUp() override {
        platform::start(backend);
        platform::set_screen_mode();
    }
};

}  // namespace screen_testing
