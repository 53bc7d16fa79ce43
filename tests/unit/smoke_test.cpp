/*
 * Checks that KeyRing holds at most fifteen entries, keeping the first fifteen pushed in order.
 */
#include <gtest/gtest.h>

#include "keys.h"

TEST(KeyRing, KeepsFifteenAndLosesTheSixteenth) {
    platform::KeyRing ring;
    for (int i = 0; i < 16; ++i) ring.push(platform::KeyEntry::character(static_cast<char>('a' + i)));
    EXPECT_EQ(ring.size(), 15);
    platform::KeyEntry e;
    std::string got;
    while (ring.pop(e)) got += e.text();
    EXPECT_EQ(got, "abcdefghijklmno");
}
