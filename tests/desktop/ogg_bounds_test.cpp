// The decoder's bounds, each with a case at it and one just past it, on
// files made here. The bounds are written out as numbers: a limit changed
// in the decoder shows here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "made_sounds.h"
#include "ogg_decode.h"
#include "support/case_names.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;
using made_sounds::Bytes;

// Two links, one after the other: a chained file.
Bytes chained(const Bytes& first, const Bytes& second) {
    Bytes out = first;
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

// A tone of 3 s with one of its middle pages gone. `before` gets the
// position at the end of the page before the gap.
Bytes with_a_page_lost(std::int64_t& before) {
    const Bytes whole = made_sounds::encoded(1, 8000, 3.0, 1, 4);
    std::vector<std::size_t> audio;  // where the pages with sound start
    for (std::size_t at = 0, n; (n = made_sounds::page_length(whole, at)); at += n)
        if (made_sounds::page_granule(whole, at) > 0) audio.push_back(at);
    if (audio.size() < 5) return {};
    const std::size_t lost = audio[audio.size() / 2];
    before = made_sounds::page_granule(whole, audio[audio.size() / 2 - 1]);
    Bytes out(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(lost));
    const std::size_t next = lost + made_sounds::page_length(whole, lost);
    out.insert(out.end(), whole.begin() + static_cast<std::ptrdiff_t>(next), whole.end());
    return out;
}

struct BoundCase {
    const char* what;
    std::function<Bytes()> make;
    bool decodes;
    int channels = 0;             // when it decodes (0: not checked)
    std::int64_t frames = 0;      // exactly, when it decodes (0: not checked)
    std::int64_t file_bytes = 0;  // the file made this long with zeros after the sound (0: as made)
    friend std::ostream& operator<<(std::ostream& o, const BoundCase& c) { return o << c.what; }
};

class DecoderBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DecoderBounds, HoldAtTheBoundAndRefuseJustPastIt) {
    const BoundCase& c = GetParam();
    char name[] = "/tmp/moorkeep-bound-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const fs::path path = name;
    const Bytes bytes = c.make();
    ASSERT_FALSE(bytes.empty()) << "the file could not be made";
    made_sounds::write_bytes(path, bytes);
    if (c.file_bytes) fs::resize_file(path, static_cast<std::uintmax_t>(c.file_bytes));

    Pcm pcm;
    const bool decoded = decode_ogg(path.string(), pcm);
    fs::remove(path);
    ASSERT_EQ(decoded, c.decodes);
    if (!decoded) {
        EXPECT_TRUE(pcm.samples.empty());
        return;
    }
    if (c.channels) {
        EXPECT_EQ(pcm.channels, c.channels);
    }
    if (c.frames) {
        EXPECT_EQ(static_cast<std::int64_t>(pcm.frames()), c.frames);
    }
}

const Bytes& tone() {
    static const Bytes t = made_sounds::encoded(1, 8000, 0.25);
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Made, DecoderBounds,
    ::testing::Values(
        BoundCase{"one channel", [] { return made_sounds::encoded(1, 8000, 0.25); }, true, 1},
        BoundCase{"two channels", [] { return made_sounds::encoded(2, 8000, 0.25); }, true, 2},
        BoundCase{"three channels", [] { return made_sounds::encoded(3, 8000, 0.25); }, false},
        BoundCase{"a header of no channels",
                  [] { return made_sounds::with_layout(tone(), 0, 8000); }, false},
        BoundCase{"rate 999", [] { return made_sounds::with_layout(tone(), 1, 999); }, false},
        BoundCase{"rate 1000", [] { return made_sounds::with_layout(tone(), 1, 1000); }, true, 1},
        BoundCase{"rate 192000", [] { return made_sounds::with_layout(tone(), 1, 192000); }, true,
                  1},
        BoundCase{"rate 192001", [] { return made_sounds::with_layout(tone(), 1, 192001); }, false},
        BoundCase{"exactly 2 to the 24 samples",
                  [] { return made_sounds::silence(std::int64_t{1} << 24); }, true, 1,
                  std::int64_t{1} << 24},
        BoundCase{"one sample more",
                  [] { return made_sounds::silence((std::int64_t{1} << 24) + 1); }, false},
        BoundCase{"a file of exactly 16 MiB", [] { return tone(); }, true, 1, 0,
                  std::int64_t{16} << 20},
        BoundCase{"a file one byte longer", [] { return tone(); }, false, 0, 0,
                  (std::int64_t{16} << 20) + 1},
        BoundCase{"two links of one layout",
                  [] { return chained(tone(), made_sounds::encoded(1, 8000, 0.5, 2)); }, true, 1,
                  6000},
        BoundCase{"a second link of two channels",
                  [] { return chained(tone(), made_sounds::encoded(2, 8000, 0.25, 2)); }, false},
        BoundCase{"a second link of another rate",
                  [] { return chained(tone(), made_sounds::encoded(1, 11025, 0.25, 2)); }, false}),
    testing_support::NameFromWhat());

// A page lost in the middle: the sound before and after it is kept.
TEST(DecoderBounds, APageLostInTheMiddleLeavesTheRest) {
    std::int64_t before = 0;
    const Bytes bytes = with_a_page_lost(before);
    ASSERT_FALSE(bytes.empty());
    char name[] = "/tmp/moorkeep-gap-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    made_sounds::write_bytes(name, bytes);
    Pcm pcm;
    const bool decoded = decode_ogg(name, pcm);
    fs::remove(name);
    ASSERT_TRUE(decoded);
    const auto frames = static_cast<std::int64_t>(pcm.frames());
    EXPECT_GT(frames, before + 2000) << "the sound after the gap is missing";
    EXPECT_LT(frames, 24000) << "nothing was lost";
}

}  // namespace
}  // namespace platform::desktop
