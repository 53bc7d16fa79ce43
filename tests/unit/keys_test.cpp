// The key ring and read_key: order, extended entries, lost keys, and the
// waiting reads that give the processor away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"
#include "runtime.h"

namespace {

using platform::KeyEntry;

class KeysTest : public ::testing::Test {
protected:
    platform::HeadlessBackend backend;
    void SetUp() override { platform::start(backend); }

    // Reads until the ring gives "" and returns what came.
    std::vector<std::string> drain() {
        std::vector<std::string> got;
        for (std::string k = platform::read_key(); !k.empty(); k = platform::read_key())
            got.push_back(k);
        return got;
    }
};

TEST_F(KeysTest, ReadsOldestFirstWithExtendedEntriesAsZeroAndScanCode) {
    auto& ring = platform::key_ring();
    ring.push(KeyEntry::character('a'));
    ring.push(KeyEntry::extended(72));
    ring.push(KeyEntry::character('\r'));
    ring.push(KeyEntry::extended(0));
    ring.push(KeyEntry::character('A'));
    const std::vector<std::string> want = {"a", std::string("\0\x48", 2), "\r",
                                           std::string(2, '\0'), "A"};
    EXPECT_EQ(drain(), want);
    EXPECT_EQ(platform::read_key(), "");
}

TEST_F(KeysTest, SixteenthUnreadKeyIsLostAndTheRingFillsAgainAfterReads) {
    auto& ring = platform::key_ring();
    std::string pushed;
    for (int i = 0; i < 16; ++i) {
        const char c = static_cast<char>('a' + i);
        if (ring.push(KeyEntry::character(c))) pushed += c;
    }
    EXPECT_EQ(pushed, "abcdefghijklmno");
    EXPECT_EQ(ring.size(), 15);

    // Wrapping past the slot array keeps the order.
    EXPECT_EQ(platform::read_key(), "a");
    EXPECT_EQ(platform::read_key(), "b");
    EXPECT_TRUE(ring.push(KeyEntry::character('x')));
    EXPECT_TRUE(ring.push(KeyEntry::character('y')));
    EXPECT_FALSE(ring.push(KeyEntry::character('z')));
    std::string rest;
    for (const auto& k : drain()) rest += k;
    EXPECT_EQ(rest, "cdefghijklmnoxy");
}

TEST_F(KeysTest, StartEmptiesTheRing) {
    platform::key_ring().push(KeyEntry::character('q'));
    platform::start(backend);
    EXPECT_EQ(platform::read_key(), "");
}

TEST_F(KeysTest, ReadsBeyondAFramesKeyLoopSleepBeforeEachEmptyRead) {
    platform::display_frame();
    const double t0 = backend.clock_ms;

    // A frame's key loop never sleeps.
    for (int i = 0; i < 8000; ++i) ASSERT_EQ(platform::read_key(), "");
    EXPECT_EQ(backend.clock_ms, t0);

    // A waiting screen does: 4 ms before each further empty read.
    for (int i = 0; i < 5; ++i) platform::read_key();
    EXPECT_EQ(backend.clock_ms, t0 + 20);

    // A waiting key is taken at once, and the count starts again.
    platform::key_ring().push(KeyEntry::character('f'));
    EXPECT_EQ(platform::read_key(), "f");
    EXPECT_EQ(backend.clock_ms, t0 + 20);
    for (int i = 0; i < 8000; ++i) platform::read_key();
    EXPECT_EQ(backend.clock_ms, t0 + 20);
    platform::read_key();
    EXPECT_EQ(backend.clock_ms, t0 + 24);

    // So does the next frame.
    platform::display_frame();
    for (int i = 0; i < 8000; ++i) platform::read_key();
    EXPECT_EQ(backend.clock_ms, t0 + 24);
}

TEST(StringsEqual, ComparesLengthAndEveryByte) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"a", "a", true},
        {"", "", true},
        {"a", "A", false},  // Caps Lock letters match nothing
        {"a", "ab", false},
        {"", "a", false},
        {std::string("\0\x48", 2), std::string("\0\x48", 2), true},
        {std::string("\0\x48", 2), std::string("\0\x4b", 2), false},
        {std::string("\0", 1), "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::strings_equal(c.a, c.b), c.equal)
            << "'" << c.a << "' vs '" << c.b << "'";
}

}  // namespace
