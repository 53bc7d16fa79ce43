// The sounds, heard through OpenAL Soft's wave writer: every test's output
// goes to a WAV file that the test reads back once the engine is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "alloc_limit.h"
#include "audio.h"
#include "made_sounds.h"
#include "ogg_decode.h"
#include "ogg_pages.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/full_pipe.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The rate the wave writer is told to mix at; samples() turns times into output samples with it,
// so 150 ms is 22050 × 150 / 1000 = 3307 samples, the half sample dropped.
constexpr int out_rate = 22050;

// OpenAL reads its configuration once, at its first call: it is written
// before any test runs.
struct WaveOutput {
    fs::path conf, wav;
    // Both names carry the process id, so test programs running at once each have their own
    // configuration and WAV file.
    WaveOutput() {
        const auto tag = std::to_string(getpid());
        conf = fs::temp_directory_path() / ("moorkeep-al-" + tag + ".conf");
        wav = fs::temp_directory_path() / ("moorkeep-al-" + tag + ".wav");
        // Mono, 16-bit integer samples at out_rate is the layout read_output() falls back to when
        // it finds no fmt chunk.
        std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=" << out_rate
                            << "\nchannels=mono\nsample-type=int16\n[wave]\nfile=" << wav.string()
                            << "\n";
        // The last argument, 1, replaces any ALSOFT_CONF already in the environment, so the wave
        // driver is used whatever the caller had set.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    // The error_code overloads keep a file that is already gone from throwing while the program
    // ends.
    ~WaveOutput() {
        std::error_code e;
        fs::remove(conf, e);
        fs::remove(wav, e);
    }
};
// A namespace-scope object: its constructor runs in static initialisation, before gtest runs any
// test and so before the first OpenAL call reads the configuration.
const WaveOutput wave_output;

// Joins the build's assets folder and a name; whether the file is there is left to the caller.
std::string asset(const char* name) { return std::string(MOORKEEP_ASSETS) + "/" + name; }

// The mixed output as one channel of values in -1..1.
std::vector<float> read_output() {
    // The whole file is read at once; a missing file gives no bytes and so an empty result.
    std::ifstream in(wave_output.wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    // Fewer than 12 bytes, or no RIFF tag, gives an empty vector, so the callers' size assertions
    // fail instead of reading past the end.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return out;
    // Little-endian; each byte goes through unsigned char first so that a byte of 0x80 or more is
    // not sign-extended before the shift.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Used when a data chunk comes before any fmt chunk: one channel of 16-bit PCM.
    unsigned channels = 1, bits = 16, format = 1;
    // Past the 12-byte RIFF header: the tag, the size and the WAVE form type.
    std::size_t at = 12;
    // Walks the chunks, each an 8-byte header of a four-byte id and a 32-bit size, until the data
    // chunk or the end of the bytes.
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.data() + at, 4);
        std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            format = u16(body);
            channels = u16(body + 2);
            bits = u16(body + 14);
            // 0xFFFE is the extensible format; its real format tag is the first two bytes of the
            // subformat at offset 24 of the fmt body.
            if (format == 0xFFFE) format = u16(body + 24);
        } else if (id == "data") {
            // Clamped to the bytes present, so a size larger than the file cannot read past it.
            size = std::min(size, bytes.size() - body);  // the writer may leave 0 here
            // A size of 0 is taken as "the rest of the file", the data chunk being last.
            if (size == 0) size = bytes.size() - body;
            // Bytes in one frame: 2 for mono 16-bit, 8 for stereo 32-bit float.
            const std::size_t frame = channels * bits / 8;
            // Only whole frames are read; a trailing partial frame is dropped.
            for (std::size_t f = body; f + frame <= body + size; f += frame) {
                // Of a frame's channels the sample of largest magnitude is kept, with its sign, so
                // the result is one channel whatever the file holds.
                float peak = 0;
                for (unsigned c = 0; c < channels; ++c) {
                    float v = 0;
                    const std::size_t p = f + c * bits / 8;
                    if (format == 3 && bits == 32) {
                        std::memcpy(&v, bytes.data() + p, 4);
                    } else if (bits == 16) {
                        // 16-bit values are divided by 32768, so -32768 becomes -1.0 and 32767
                        // just under 1.0; formats other than these two read as 0.
                        v = static_cast<std::int16_t>(u16(p)) / 32768.0f;
                    }
                    if (std::fabs(v) > std::fabs(peak)) peak = v;
                }
                out.push_back(peak);
            }
            // Chunks after the data chunk are not looked at.
            break;
        }
        // Chunk bodies are padded to an even length: a 5-byte body moves `at` on by 8 + 5 + 1 = 14
        // bytes.
        at = body + size + (size & 1);
    }
    return out;
}

// Largest magnitude in [from, to); `to` is clamped to the size, and a range that is empty or lies
// past the end gives 0.
float peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// The sum of squares, not divided by the length, so two sounds mixed give about twice the energy
// of one.
double energy(const std::vector<float>& s) {
    double e = 0;
    for (float v : s) e += static_cast<double>(v) * v;
    return e;
}

std::size_t samples(std::chrono::milliseconds t) { return out_rate * t.count() / 1000; }

// Polls every 10 ms; false after 10 s, so the caller can turn a sound that never ends into a
// failure rather than a hang.
bool wait_until_no_instances(SoundEngine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (engine.instances() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A bound of 0.002 of full scale, about 65 in 16-bit units, under which output counts as silent.
constexpr float silence = 0.002f;

TEST(SoundFiles, AllTenDecodeToShortMonoSoundsThatAreNotSilent) {
    struct Want {
        const char* name;
        double min_s, max_s;
    };
    // Each file's length in seconds must lie within its min_s and max_s.
    const Want files[] = {
        {"fuse.ogg", 3.3, 3.7},  {"house.ogg", 2.0, 8.0},  {"exp.ogg", 0.4, 2.0},
        {"flash.ogg", 0.3, 2.0}, {"srdout.ogg", 0.1, 0.6}, {"jab.ogg", 0.05, 0.4},
        {"dark.ogg", 0.5, 3.0},  {"hit.ogg", 0.1, 0.6},    {"heart.ogg", 0.3, 2.0},
        {"star.ogg", 0.5, 2.5},
    };
    for (const Want& w : files) {
        Pcm pcm;
        ASSERT_TRUE(decode_ogg(asset(w.name), pcm)) << w.name;
        EXPECT_EQ(pcm.channels, 1) << w.name;
        // Seconds from frames and the file's own rate, not out_rate.
        const double seconds = static_cast<double>(pcm.frames()) / pcm.rate;
        EXPECT_GE(seconds, w.min_s) << w.name;
        EXPECT_LE(seconds, w.max_s) << w.name;
        // The comparator orders by magnitude, so the loudest sample is found whether it is
        // positive or negative.
        const auto loudest =
            std::max_element(pcm.samples.begin(), pcm.samples.end(),
                             [](int a, int b) { return std::abs(a) < std::abs(b); });
        // Louder than 3000, about 9% of full scale, and under 32767 so that no sample sits at the
        // top of the range.
        EXPECT_GT(std::abs(*loudest), 3000) << w.name;
        EXPECT_LT(std::abs(*loudest), 32767) << w.name << " clips";
    }
}

TEST(SoundFiles, MissingOrUndecodableFilesGiveNoSound) {
    Pcm pcm;
    EXPECT_FALSE(decode_ogg("/nonexistent/moorkeep.ogg", pcm));
    const fs::path junk = fs::temp_directory_path() / ("moorkeep-junk-" + std::to_string(getpid()));
    // Starts with the Ogg capture tag but holds no stream, so the decoder must refuse it past its
    // first check.
    std::ofstream(junk) << "OggS but not really a sound file";
    EXPECT_FALSE(decode_ogg(junk.string(), pcm));

    SoundEngine engine;
    ASSERT_TRUE(engine.wait_for_output(5s));
    // An open that cannot decode gives handle 0.
    EXPECT_EQ(engine.open("/nonexistent/moorkeep.ogg"), 0);
    EXPECT_EQ(engine.open(junk.string()), 0);
    // Operations on 0 and on handles that name no sound do nothing.
    for (std::int32_t h : {0, -1, 7, 1 << 30}) {
        engine.play(h);
        engine.loop(h);
        engine.stop(h);
        EXPECT_FALSE(engine.state(h).playing);
    }
    engine.play_file(junk.string());
    engine.play_file("/nonexistent/moorkeep.ogg");
    EXPECT_TRUE(wait_until_no_instances(engine));
    fs::remove(junk);
}

TEST(SoundOutput, APlayedSoundIsHeard) {
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto h = engine.open(asset("hit.ogg"));
        ASSERT_GT(h, 0);
        engine.play(h);
        std::this_thread::sleep_for(500ms);
    }
    const auto out = read_output();
    // More than 300 ms of samples (6615) were written, so the half second of playing reached the
    // file.
    ASSERT_GT(out.size(), samples(300ms));
    EXPECT_GT(peak(out, 0, out.size()), 0.05f);
}

TEST(SoundOutput, AStoppedLoopIsSilentAfterwards) {
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto h = engine.open(asset("house.ogg"));
        ASSERT_GT(h, 0);
        engine.loop(h);
        std::this_thread::sleep_for(400ms);
        // The loop plays 400 ms, then 600 ms of stopped output follow.
        engine.stop(h);
        std::this_thread::sleep_for(600ms);
    }
    const auto out = read_output();
    ASSERT_GT(out.size(), samples(800ms));
    // Sound somewhere before the last 500 ms, when the loop ran.
    EXPECT_GT(peak(out, 0, out.size() - samples(500ms)), 0.05f);
    // The last 250 ms lie at least 350 ms after the stop and must be silent.
    EXPECT_LT(peak(out, out.size() - samples(250ms), out.size()), silence);
}

TEST(SoundOutput, SoundsStartedByNameOverlapAndAreFreedWhenDone) {
    // The fuse's even hiss: two copies half a second apart add their
    // energy; a second start that cut the first short would add little.
    auto run = [](int starts) {
        {
            SoundEngine engine;
            EXPECT_TRUE(engine.wait_for_output(5s));
            for (int i = 0; i < starts; ++i) {
                // Every start but the first is half a second after the one before.
                if (i) std::this_thread::sleep_for(500ms);
                engine.play_file(asset("fuse.ogg"));
            }
            // Both copies are let run to their end, and 200 ms more reach the file, so the energy
            // holds each whole copy.
            EXPECT_TRUE(wait_until_no_instances(engine));
            std::this_thread::sleep_for(200ms);
        }
        return energy(read_output());
    };
    const double once = run(1);
    const double twice = run(2);
    ASSERT_GT(once, 0.0);
    // Two full copies give about twice the energy of one; the band 1.6 to 2.4 allows for the mix.
    EXPECT_GT(twice, 1.6 * once);
    EXPECT_LT(twice, 2.4 * once);
}

TEST(SoundOutput, StopAllSilencesEverything) {
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto h = engine.open(asset("house.ogg"));
        engine.loop(h);
        engine.play_file(asset("fuse.ogg"));
        std::this_thread::sleep_for(400ms);
        // stop_all works at once: right after it no instance is left and the looped handle is not
        // playing.
        engine.stop_all();
        EXPECT_EQ(engine.instances(), 0);
        EXPECT_FALSE(engine.state(h).playing);
        std::this_thread::sleep_for(600ms);
    }
    const auto out = read_output();
    ASSERT_GT(out.size(), samples(800ms));
    EXPECT_GT(peak(out, 0, out.size() - samples(500ms)), 0.05f);
    EXPECT_LT(peak(out, out.size() - samples(250ms), out.size()), silence);
}

// The restart and loop rules, read from the source's own state.
struct RuleCase {
    const char* what;
    // Each case starts house.ogg one way, makes one more call, then reads the state at once.
    bool first_loops;  // the sound was started with loop (else play)
    char second;       // 'p' play, 'l' loop, 's' stop, then the state is read
    // looping is compared only when playing is expected.
    bool playing, looping;
    // true: the position must be under 0.15 s; false: it must still be past 0.2 s.
    bool restarted;  // position back near the start
    friend std::ostream& operator<<(std::ostream& o, const RuleCase& c) { return o << c.what; }
};

class SoundRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SoundRules, Apply) {
    const RuleCase& c = GetParam();
    SoundEngine engine;
    ASSERT_TRUE(engine.wait_for_output(5s));
    const auto h = engine.open(asset("house.ogg"));
    ASSERT_GT(h, 0);
    if (c.first_loops)
        engine.loop(h);
    else
        engine.play(h);
    // 400 ms of playing puts the position past 0.2 s, so a restart (under 0.15 s) and going on
    // (over 0.2 s) cannot be mistaken for each other.
    std::this_thread::sleep_for(400ms);
    ASSERT_GT(engine.state(h).seconds, 0.2) << "the sound did not advance";
    switch (c.second) {
        case 'p': engine.play(h); break;
        case 'l': engine.loop(h); break;
        case 's': engine.stop(h); break;
    }
    // Read with no wait after the second call, so the rules must already hold when the call
    // returns.
    const auto s = engine.state(h);
    EXPECT_EQ(s.playing, c.playing) << c.what;
    if (c.playing) {
        EXPECT_EQ(s.looping, c.looping) << c.what;
    }
    if (c.restarted) {
        EXPECT_LT(s.seconds, 0.15) << c.what;
    } else {
        EXPECT_GT(s.seconds, 0.2) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlayLoopStop, SoundRules,
    ::testing::Values(
        RuleCase{"play while playing once restarts", false, 'p', true, false, true},
        RuleCase{"loop while playing once restarts and loops", false, 'l', true, true, true},
        RuleCase{"loop while looping goes on undisturbed", true, 'l', true, true, false},
        RuleCase{"stop stops and rewinds a loop", true, 's', false, false, true},
        RuleCase{"stop stops and rewinds a single play", false, 's', false, false, true}),
    testing_support::NameFromWhat());

TEST(SoundRules, TwoHandlesOfOneFilePlayApart) {
    SoundEngine engine;
    ASSERT_TRUE(engine.wait_for_output(5s));
    // Two opens of one file give two handles with separate sources.
    const auto a = engine.open(asset("house.ogg"));
    const auto b = engine.open(asset("house.ogg"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    engine.loop(a);
    engine.play(b);
    // Stopping b must leave a's loop playing.
    engine.stop(b);
    EXPECT_TRUE(engine.state(a).playing);
    EXPECT_FALSE(engine.state(b).playing);
}

// ---- Damaged, odd and missing sound files ----------------------------------

using made_sounds::read_bytes;
using made_sounds::write_bytes;

// A folder of the test's own, removed at its end.
struct Scratch {
    fs::path dir;
    // mkdtemp fills in the X's with a new, unique folder.
    Scratch() {
        char name[] = "/tmp/moorkeep-sound-XXXXXX";
        if (!::mkdtemp(name)) ADD_FAILURE() << "no scratch folder";
        dir = name;
    }
    ~Scratch() {
        std::error_code e;
        fs::remove_all(dir, e);
    }
    // Joins a name to the folder, as `scratch / "odd.ogg"`.
    fs::path operator/(const char* name) const { return dir / name; }
};

// fuse.ogg with the comment count of its header (offset 162) a lie.
std::vector<std::uint8_t> fuse_with_comment_count_7fffffff() {
    // The header is overwritten in place, so fuse.ogg must be longer than 166 bytes.
    std::vector<std::uint8_t> bytes = read_bytes(asset("fuse.ogg"));
    // 0x7FFFFFFF, little-endian as Ogg headers are.
    const std::uint8_t lie[] = {0xFF, 0xFF, 0xFF, 0x7F};
    std::copy(std::begin(lie), std::end(lie), bytes.begin() + 162);
    return bytes;
}

// Silence one sample longer than the decoder takes: some 70 KB.
std::vector<std::uint8_t> longer_than_the_bound() { return made_sounds::silence((1 << 24) + 1); }

TEST(SoundFiles, DamagedFilesAreSilenceAndTheGoodOnesStillPlay) {
    Scratch scratch;
    std::vector<fs::path> damaged;
    auto add = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        damaged.push_back(scratch / name);
        write_bytes(damaged.back(), bytes);
    };
    const auto lie = fuse_with_comment_count_7fffffff();
    // The bytes are changed after the page checksum was made, so the page no longer matches it.
    add("fuse.ogg", lie);  // as it would be on disk: the page checksum is wrong
    // With the checksums made again the page passes its check, and the lie reaches the header's
    // own reading.
    add("fuse-mended.ogg", fuzz_targets::with_page_checksums(lie.data(), lie.size()));
    add("long.ogg", longer_than_the_bound());
    // Kept fuzz inputs that crashed, overran or hung the old decoder.
    for (const char* name :
         {"stb_vorbis_heap_overflow_comment_list", "stb_vorbis_segfault_comment_list",
          "stb_vorbis_abort_bad_free", "stb_vorbis_hang"}) {
        const auto bytes = read_bytes(fs::path(MOORKEEP_FUZZ_INPUTS) / "sound_file_decode" / name);
        // An empty read means the kept input is not there; the test fails rather than try an empty
        // file.
        ASSERT_FALSE(bytes.empty()) << name;
        add(name, fuzz_targets::with_page_checksums(bytes.data(), bytes.size()));
    }

    // Time from the engine's start until the damaged sounds are done and 300 ms have passed; the
    // good sounds come after it.
    std::chrono::milliseconds quiet{};
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto start = std::chrono::steady_clock::now();
        for (const auto& path : damaged) {
            // Each damaged file must give handle 0 and, by name, no sound.
            EXPECT_EQ(engine.open(path.string()), 0) << path.filename();
            engine.play_file(path.string());
        }
        EXPECT_TRUE(wait_until_no_instances(engine));
        std::this_thread::sleep_for(300ms);
        quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);

        // Then hit.ogg by handle and jab.ogg by name, waited on to their end so that both reach
        // the file.
        const auto hit = engine.open(asset("hit.ogg"));
        ASSERT_GT(hit, 0);
        engine.play(hit);
        engine.play_file(asset("jab.ogg"));
        EXPECT_TRUE(wait_until_no_instances(engine));
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (engine.state(hit).playing && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    }
    const auto out = read_output();
    // The wall-clock time as output samples; 1000 ms gives 22050.
    const std::size_t good_from = samples(quiet);
    ASSERT_GT(out.size(), good_from);
    // Silence is asked only up to 150 ms before that point, slack for the gap between the clock
    // and the samples written: for 22050 the first 18743 samples.
    EXPECT_LT(peak(out, 0, good_from - samples(150ms)), silence);
    EXPECT_GT(peak(out, good_from - samples(150ms), out.size()), 0.05f);
}

// Things that are not regular files, under a sound's name. The game must
// refuse each at once: opening a FIFO with no writer would wait for one, and
// reading one whose writer stays would wait for more.
struct OddFile {
    const char* what;
    // Each kind is made at the same path, odd.ogg, by SetUp.
    enum Kind { fifo, fifo_with_a_sound, folder, device, socket } kind;
    friend std::ostream& operator<<(std::ostream& o, const OddFile& f) { return o << f.what; }
};

class OddSoundFiles : public ::testing::TestWithParam<OddFile> {
protected:
    void SetUp() override {
        path = scratch / "odd.ogg";
        switch (GetParam().kind) {
            case OddFile::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
            case OddFile::fifo_with_a_sound: {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                // On Linux an O_RDWR open of a FIFO does not wait for a reader, and it leaves a
                // writer, so a reader never sees end of file.
                writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // stays open: no end of file
                ASSERT_GE(writer, 0);
                const auto bytes = read_bytes(asset("hit.ogg"));
                // Non-blocking, so the whole of hit.ogg must fit the pipe's buffer at once; a
                // short write fails here.
                ASSERT_EQ(::write(writer, bytes.data(), bytes.size()),
                          static_cast<ssize_t>(bytes.size()));
                break;
            }
            case OddFile::folder: fs::create_directory(path); break;
            // A link to /dev/zero, a character device that reads as endless zero bytes.
            case OddFile::device: fs::create_symlink("/dev/zero", path); break;
            case OddFile::socket: {
                listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                // The path and its ending nul must fit sun_path, which strcpy below does not
                // check.
                ASSERT_LT(path.string().size(), sizeof address.sun_path);
                std::strcpy(address.sun_path, path.c_str());
                ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address),
                          0);
                // A bound, listening socket; opening it as a file fails.
                ASSERT_EQ(::listen(listener, 1), 0);
                break;
            }
        }
    }
    void TearDown() override {
        // The writer and listener are closed here; the Scratch member removes the folder
        // afterwards, when the fixture is destroyed.
        if (writer >= 0) ::close(writer);
        if (listener >= 0) ::close(listener);
    }

    // Whatever an open or a read waits on, given: the FIFO's writer comes
    // and goes, the one that stayed goes.
    void set_free() {
        // With the kept writer closed, a reader of the FIFO gets end of file once the pipe is
        // empty.
        if (writer >= 0) {
            ::close(writer);
            writer = -1;
        }
        // A non-blocking write-only open succeeds only if a reader has the FIFO open or is waiting
        // in its own open; that reader is let through, and the close at once gives it end of file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }

    // True when `body` ends within two seconds. A body that waits is set
    // free, so that the test ends either way.
    bool ends_at_once(const std::function<void()>& body) {
        auto done = std::async(std::launch::async, body);
        if (done.wait_for(2s) == std::future_status::ready) return true;
        while (done.wait_for(20ms) != std::future_status::ready) set_free();
        return false;
    }

    Scratch scratch;
    fs::path path;
    int writer = -1, listener = -1;
};

TEST_P(OddSoundFiles, AreNoSoundAndNeverAWait) {
    // Three paths to the file are tried, each under its own two-second bound: the decoder alone,
    // open, and a sound by name.
    EXPECT_TRUE(ends_at_once([&] {
        Pcm pcm;
        EXPECT_FALSE(decode_ogg(path.string(), pcm));
    })) << "decode";
    EXPECT_TRUE(ends_at_once([&] {
        SoundEngine engine;
        EXPECT_EQ(engine.open(path.string()), 0);
    })) << "open";
    // Played by name: the housekeeping thread must not be held, or the
    // engine's end (the program's end) would wait on it.
    EXPECT_TRUE(ends_at_once([&] {
        SoundEngine engine;
        engine.play_file(path.string());
        // Up to 1 s for the by-name instance to go; an instance still there means the file is
        // still being waited on.
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        while (engine.instances() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(engine.instances(), 0);
    })) << "play by name";
}

INSTANTIATE_TEST_SUITE_P(
    NotRegularFiles, OddSoundFiles,
    ::testing::Values(OddFile{"fifo", OddFile::fifo},
                      OddFile{"fifo_holding_a_sound", OddFile::fifo_with_a_sound},
                      OddFile{"folder", OddFile::folder}, OddFile{"device", OddFile::device},
                      OddFile{"socket", OddFile::socket}),
    testing_support::NameFromWhat());

// A sound that could not be had is looked for again at its next use: put
// in place while the game runs, it is heard.
struct LateCase {
    const char* what;
    // false: the file does not exist at first.
    bool damaged_first;  // else missing at first
    bool by_name;        // play_file, else open and play
    friend std::ostream& operator<<(std::ostream& o, const LateCase& c) { return o << c.what; }
};

class LateSoundFiles : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateSoundFiles, AreHeardOnceTheyAreThere) {
    const LateCase& c = GetParam();
    Scratch scratch;
    const fs::path path = scratch / "late.ogg";
    // For the missing cases nothing is written, so the first use finds no file.
    if (c.damaged_first) write_bytes(path, fuse_with_comment_count_7fffffff());

    std::chrono::milliseconds quiet{};
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto start = std::chrono::steady_clock::now();
        if (c.by_name) {
            engine.play_file(path.string());
            EXPECT_TRUE(wait_until_no_instances(engine));
        } else {
            EXPECT_EQ(engine.open(path.string()), 0);
        }
        // 200 ms of quiet after the failed use, so quiet is at least 200 ms.
        std::this_thread::sleep_for(200ms);
        quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);

        // hit.ogg now replaces whatever was, or was not, at the path.
        fs::copy_file(asset("hit.ogg"), path, fs::copy_options::overwrite_existing);
        if (c.by_name) {
            engine.play_file(path.string());
            EXPECT_TRUE(wait_until_no_instances(engine));
        } else {
            const auto h = engine.open(path.string());
            ASSERT_GT(h, 0);
            engine.play(h);
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (engine.state(h).playing && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
        }
    }
    const auto out = read_output();
    // quiet is at least 200 ms, so this cannot go below 0: 4410 − 3307 = 1103 samples at the
    // least.
    const std::size_t heard_from = samples(quiet) - samples(150ms);
    ASSERT_GT(out.size(), heard_from);
    EXPECT_LT(peak(out, 0, heard_from), silence);
    EXPECT_GT(peak(out, heard_from, out.size()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(PutBack, LateSoundFiles,
                         ::testing::Values(LateCase{"missing_then_opened", false, false},
                                           LateCase{"missing_then_played_by_name", false, true},
                                           LateCase{"damaged_then_opened", true, false},
                                           LateCase{"damaged_then_played_by_name", true, true}),
                         testing_support::NameFromWhat());

// ---- An output that comes late, or never --------------------------------------

// Holds the opening of the output until released, as a sound server that
// takes the connection and does not answer; after 10 s it lets go by
// itself, so that a test that waits on it still ends.
struct Gate {
    // Shared between the test and the opener's thread; every field is read and written under
    // mutex.
    std::mutex mutex;
    std::condition_variable changed;
    // timed_out is set only when wait() gave up after 10 s with the gate shut.
    bool open = false, give_output = false, timed_out = false;

    void release(bool output) {
        {
            std::lock_guard lock(mutex);
            open = true;
            give_output = output;
        }
        changed.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex);
        // The predicate stops a wake-up that comes before release from letting the wait go.
        if (!changed.wait_for(lock, 10s, [&] { return open; })) timed_out = true;
        // false after a time-out, since give_output is set only by release().
        return give_output;
    }
    bool waited_out() {
        std::lock_guard lock(mutex);
        return timed_out;
    }
};

// The opener keeps its own copy of the shared_ptr, so the Gate lives as long as the opener does,
// even after the test's block ends.
SoundEngine::OutputOpener held_output(const std::shared_ptr<Gate>& gate) {
    return [gate] {
        // An empty Output stands for an output that could not be opened.
        return gate->wait() ? SoundEngine::open_default_output() : SoundEngine::Output{};
    };
}

TEST(LateOutput, DoesNotHoldTheEngineStart) {
    auto gate = std::make_shared<Gate>();
    std::int32_t hit = 0, junk = 0;
    int queued = -1;
    {
        SoundEngine engine(held_output(gate));
        // The engine is made while the opener is still held at the gate, so no output is there
        // yet.
        EXPECT_FALSE(engine.available());
        hit = engine.open(asset("hit.ogg"));  // once the bound has passed
        junk = engine.open("/nonexistent/moorkeep.ogg");
        engine.play(hit);
        engine.play_file(asset("jab.ogg"));
        // Read before the gate opens: the number of sounds by name waiting.
        queued = engine.instances();
        // The gate is still shut: the start did not wait for it.
        EXPECT_FALSE(gate->waited_out()) << "the engine waited on the opening of the output";
        // Released with no output, so the opener returns and the engine's end does not wait the 10
        // s out.
        gate->release(false);
    }
    EXPECT_GT(hit, 0) << "a file that decodes gets a handle while the output is on its way";
    EXPECT_EQ(junk, 0);
    EXPECT_EQ(queued, 0) << "a sound by name before the output is there is silence";
}

// A sound by name whose decode takes long: the longest silence decoded.
const fs::path& slow_to_decode() {
    // Function statics: the file is written once per program, at the first call, and the folder is
    // removed at the program's end.
    static const Scratch scratch;
    static const fs::path path = [] {
        const fs::path p = scratch / "slow.ogg";
        // max_sound_samples samples of silence, the longest the decoder takes.
        write_bytes(p, made_sounds::silence(max_sound_samples));
        return p;
    }();
    return path;
}

// The game's calls on house.ogg's handle, before and after the output comes
// (the handle is bound late when it comes after the open), and what is
// heard once they are done.
struct CallsCase {
    const char* what;
    // l loop, p play, s stop, a stop_all, f fuse.ogg by name, F a sound by
    // name whose decode is under way at the next call; | the output comes.
    const char* calls;
    bool playing, looping;  // the handle's sound at the end (looping when playing)
    friend std::ostream& operator<<(std::ostream& o, const CallsCase& c) { return o << c.what; }
};

class SoundCalls : public ::testing::TestWithParam<CallsCase> {};

TEST_P(SoundCalls, AroundTheOutputsArrival) {
    const CallsCase& c = GetParam();
    auto gate = std::make_shared<Gate>();
    {
        SoundEngine engine(held_output(gate));
        auto arrive = [&] {
            gate->release(true);
            // The opener is let through with an output, then up to 5 s is waited for the engine to
            // have it.
            return engine.wait_for_output(5s);
        };
        const char* k = c.calls;
        // A leading '|' makes the output come before the open, so the handle is bound at once and
        // not late.
        if (*k == '|') {
            ASSERT_TRUE(arrive());
            ++k;
        }
        const auto h = engine.open(asset("house.ogg"));
        ASSERT_GT(h, 0);
        for (; *k; ++k) {
            switch (*k) {
                case 'l': engine.loop(h); break;
                case 'p': engine.play(h); break;
                case 's': engine.stop(h); break;
                case 'a': engine.stop_all(); break;
                case 'f': engine.play_file(asset("fuse.ogg")); break;
                case 'F': {  // a decode of some 0.7 s; the next call comes 1 ms into it
                    // decodes() counts decodes begun; its rise shows that the slow file's decode
                    // has started.
                    const int decodes = engine.decodes();
                    engine.play_file(slow_to_decode().string());
                    const auto deadline = std::chrono::steady_clock::now() + 5s;
                    // Polled every millisecond, so the next call comes while that decode is still
                    // under way.
                    while (engine.decodes() == decodes &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(1ms);
                    ASSERT_GT(engine.decodes(), decodes) << "the decode did not start";
                    break;
                }
                case '|': ASSERT_TRUE(arrive()); break;
            }
        }
        // Read right after the last call, with no wait.
        const auto state = engine.state(h);
        EXPECT_EQ(state.playing, c.playing);
        if (c.playing) {
            EXPECT_EQ(state.looping, c.looping);
        }
        // A sound by name stopped in its decode never starts.
        EXPECT_TRUE(wait_until_no_instances(engine)) << "a sound by name plays on";
        // Whatever the output plays after the calls reaches the file in these 500 ms.
        std::this_thread::sleep_for(500ms);  // what the output then plays
    }
    const auto out = read_output();
    ASSERT_GT(out.size(), samples(400ms));
    if (c.playing) {
        // A handle left playing must be heard in the last 400 ms.
        EXPECT_GT(peak(out, out.size() - samples(400ms), out.size()), 0.05f);
    } else {
        // Silent from the output's arrival when nothing was asked after it.
        const bool asked_after = *(std::strchr(c.calls, '|') + 1) != 0;
        // With calls after the output came only the last 250 ms must be silent, since those calls
        // may sound briefly first; without them the whole file must be.
        EXPECT_LT(peak(out, asked_after ? out.size() - samples(250ms) : 0, out.size()), silence);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BeforeAndAfterTheOutput, SoundCalls,
    ::testing::Values(
        // Asked before the output is there.
        CallsCase{"a loop starts once the output is there", "l|", true, true},
        CallsCase{"a loop asked after a single play starts", "pl|", true, true},
        CallsCase{"a single play is not heard", "p|", false, false},
        CallsCase{"a loop stopped is not heard", "ls|", false, false},
        CallsCase{"a loop then a single play is not heard", "lp|", false, false},
        CallsCase{"a loop then stop_all is not heard", "la|", false, false},
        CallsCase{"a sound by name is not heard", "f|", false, false},
        CallsCase{"loop stop loop before the output loops", "lsl|", true, true},
        CallsCase{"loop stop_all loop before the output loops", "lal|", true, true},
        // The output comes between the calls.
        CallsCase{"a loop stopped after the output came and looped again loops", "l|sl", true,
                  true},
        CallsCase{"a loop stopped before the output came and looped after loops", "ls|l", true,
                  true},
        CallsCase{"a loop from before the output then a single play plays once", "l|p", true,
                  false},
        CallsCase{"a loop from before the output stopped by stop_all is silent", "l|a", false,
                  false},
        // After the output is there.
        CallsCase{"loop stop loop loops", "|lsl", true, true},
        CallsCase{"loop stop_all loop loops", "|lal", true, true},
        CallsCase{"loop stop play plays once", "|lsp", true, false},
        CallsCase{"a sound by name stopped by stop_all in its decode is silent", "|Fa", false,
                  false},
        CallsCase{"a loop and a sound by name in its decode, stop_all, silent", "|lFa", false,
                  false}),
    testing_support::NameFromWhat());

// Standard error into a file while it lives.
struct CapturedStderr {
    // Named by process id; the descriptor of the real standard error is kept, to be put back.
    fs::path file = fs::temp_directory_path() / ("moorkeep-stderr-" + std::to_string(getpid()));
    int saved = ::dup(STDERR_FILENO);
    CapturedStderr() {
        // Flushing first sends text already buffered to the real standard error, not the file.
        std::fflush(stderr);
        // O_TRUNC empties a file left from before; after dup2 descriptor 2 writes to it.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    std::string text() {
        // Flushed again so stdio's buffered text is in the file when it is read.
        std::fflush(stderr);
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ~CapturedStderr() {
        // Buffered text goes to the file before descriptor 2 is put back.
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        std::error_code e;
        fs::remove(file, e);
    }
};

TEST(NoOutput, GivesHandleZeroAndOneLineThatTheGamePlaysSilent) {
    std::string said;
    {
        CapturedStderr captured;
        {
            // An opener that always gives no output, so the engine never has one.
            SoundEngine engine([] { return SoundEngine::Output{}; });
            EXPECT_FALSE(engine.wait_for_output(5s));
            for (const char* name : {"fuse.ogg", "house.ogg", "hit.ogg"}) {
                const auto h = engine.open(asset(name));
                EXPECT_EQ(h, 0) << name;
                engine.loop(h);
                engine.play_file(asset(name));
            }
            engine.stop_all();
            EXPECT_EQ(engine.instances(), 0);
            // With no output no file is decoded, whether by open or by name.
            EXPECT_EQ(engine.decodes(), 0) << "nothing to decode for";
        }
        said = captured.text();
    }
    // Exactly one line, however many opens and plays were made after it.
    EXPECT_EQ(said, "Tarrow Moorkeep: no sound output; the game plays silent\n");
}

// Standard error a full pipe that nobody reads: the line that the game
// plays silent cannot be written, and no sound call waits for it. Run in a
// child, which SIGALRM ends if one does.
TEST(NoOutput, AFullStandardErrorHoldsNoSoundCall) {
    int ends[2];
    // Both ends of a pipe whose buffer is full, with no reader.
    ASSERT_TRUE(testing_support::make_full_pipe(ends));
    const auto status = testing_support::status_of_child([&] {
        ::alarm(5);
        ::dup2(ends[1], STDERR_FILENO);
        SoundEngine engine([] { return SoundEngine::Output{}; });
        // Each failed check leaves the child with its own status: 1 if an output came, 2 if a
        // handle was given.
        if (engine.wait_for_output(3s)) return 1;
        if (engine.open(asset("hit.ogg")) != 0) return 2;
        engine.stop_all();
        return 0;
    });
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// ---- Files that change while the game runs -----------------------------------

TEST(ChangingFiles, AFailedDecodeIsTriedAgainOnlyOnceTheFileChanges) {
    Scratch scratch;
    const fs::path path = scratch / "swing.ogg";
    // A damaged file at first, its decode failing.
    write_bytes(path, fuse_with_comment_count_7fffffff());
    SoundEngine engine;
    ASSERT_TRUE(engine.wait_for_output(5s));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.open(path.string()), 0);
        engine.play_file(path.string());
        ASSERT_TRUE(wait_until_no_instances(engine));
    }
    // Three opens and three plays by name of the unchanged file start only one decode.
    EXPECT_EQ(engine.decodes(), 1) << "an unchanged file that failed was decoded again";

    fs::copy_file(asset("hit.ogg"), path, fs::copy_options::overwrite_existing);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(engine.open(path.string()), 0);
        engine.play_file(path.string());
        ASSERT_TRUE(wait_until_no_instances(engine));
    }
    // The replaced file is decoded once more and kept: a total of 2 after three further opens and
    // plays.
    EXPECT_EQ(engine.decodes(), 2) << "the changed file is decoded once, and kept";

    fs::remove(path);
    EXPECT_EQ(engine.open(path.string()), 0);
    // A removed file is refused without a decode, so the count stays 2.
    EXPECT_EQ(engine.decodes(), 2) << "a file that is not there is not decoded";
}

// The file is first a second of silence, then hit.ogg: what is heard after
// the change is the new file, while a handle opened before keeps its silence.
class ReplacedFile : public ::testing::TestWithParam<bool> {};

TEST_P(ReplacedFile, IsHeardAsTheNewFile) {
    const bool by_name = GetParam();
    Scratch scratch;
    const fs::path path = scratch / "changing.ogg";
    // A second of silence: any sound heard before the change would come from hit.ogg.
    write_bytes(path, made_sounds::silence(22050));
    std::chrono::milliseconds quiet{};
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto start = std::chrono::steady_clock::now();
        // Plays a handle and waits for its end, at most 5 s.
        auto play_to_end = [&](std::int32_t h) {
            engine.play(h);
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (engine.state(h).playing && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
        };
        if (by_name) {
            engine.play_file(path.string());
            ASSERT_TRUE(wait_until_no_instances(engine));
            // Replaced only after the sound by name has finished with the silent file.
            fs::copy_file(asset("hit.ogg"), path, fs::copy_options::overwrite_existing);
            quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            engine.play_file(path.string());
            ASSERT_TRUE(wait_until_no_instances(engine));
        } else {
            // Opened before the change, this handle holds the silent decode.
            const auto before = engine.open(path.string());
            ASSERT_GT(before, 0);
            fs::copy_file(asset("hit.ogg"), path, fs::copy_options::overwrite_existing);
            const auto after = engine.open(path.string());
            ASSERT_GT(after, 0);
            // Played first, so quiet ends once the old decode has been heard out.
            play_to_end(before);  // still the second of silence
            quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            play_to_end(after);
        }
        std::this_thread::sleep_for(100ms);
    }
    const auto out = read_output();
    // Everything more than 150 ms before quiet must be silent, and something after it loud: the
    // new file.
    const std::size_t heard_from = samples(quiet) - samples(150ms);
    ASSERT_GT(out.size(), heard_from);
    EXPECT_LT(peak(out, 0, heard_from), silence)
        << "the old decode or the new file was heard too early";
    EXPECT_GT(peak(out, heard_from, out.size()), 0.05f) << "the new file was not heard";
}

INSTANTIATE_TEST_SUITE_P(Played, ReplacedFile, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "by_name" : "by_handle");
                         });

// Removed after it was opened: silence by name and to a new open, while the
// handle keeps its sound (its buffer outlives the name's decode).
TEST(ChangingFiles, ARemovedFileIsSilenceButItsHandleKeepsItsSound) {
    Scratch scratch;
    const fs::path path = scratch / "gone.ogg";
    fs::copy_file(asset("hit.ogg"), path);
    std::chrono::milliseconds quiet{};
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.wait_for_output(5s));
        const auto start = std::chrono::steady_clock::now();
        // Opened while the file is there, so the handle has the decode.
        const auto h = engine.open(path.string());
        ASSERT_GT(h, 0);
        // The path is gone before any playing: a new open and a sound by name find nothing.
        fs::remove(path);
        EXPECT_EQ(engine.open(path.string()), 0);
        engine.play_file(path.string());
        ASSERT_TRUE(wait_until_no_instances(engine));
        std::this_thread::sleep_for(300ms);
        quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // Played after quiet is taken, so only this handle can make the sound heard after it.
        engine.play(h);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (engine.state(h).playing && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
    }
    const auto out = read_output();
    const std::size_t heard_from = samples(quiet) - samples(150ms);
    ASSERT_GT(out.size(), heard_from);
    EXPECT_LT(peak(out, 0, heard_from), silence) << "the removed file was heard by name";
    EXPECT_GT(peak(out, heard_from, out.size()), 0.05f) << "the handle lost its sound";
}

// ---- Memory short ---------------------------------------------------------------

TEST(MemoryShort, ASoundThatCannotBeHadIsSilenceAndTheRestGoesOn) {
    Scratch scratch;
    const fs::path long_sound = scratch / "long.ogg";
    // 600000 samples at 2 bytes each: 1.2 MB decoded.
    write_bytes(long_sound, made_sounds::silence(600000));  // 1.2 MB decoded

    Pcm pcm;
    bool decoded = true;
    {
        // The decode must fail while this 1 MiB (1 << 20) limit lives, and leave no samples.
        alloc_limit::Scope short_of_memory(1 << 20);
        decoded = decode_ogg(long_sound.string(), pcm);
    }
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(pcm.samples.empty());

    SoundEngine engine;
    ASSERT_TRUE(engine.wait_for_output(5s));
    // Starting at -1, not 0, so an open that was not made cannot pass as a refusal.
    std::int32_t opened = -1, nothing_at_all = -1, small = 0;
    {
        alloc_limit::Scope short_of_memory(1 << 20);
        opened = engine.open(long_sound.string());
        engine.play_file(long_sound.string());
        // hit.ogg is short enough to decode under the same limit.
        small = engine.open(asset("hit.ogg"));  // a short sound still fits
    }
    ASSERT_TRUE(wait_until_no_instances(engine));
    const std::string house = asset("house.ogg"), jab = asset("jab.ogg");
    {
        // With a limit of 0 both the open and the sound by name must give nothing and go on.
        alloc_limit::Scope no_memory(0);
        nothing_at_all = engine.open(house);
        engine.play_file(jab);
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(nothing_at_all, 0);
    ASSERT_GT(small, 0);
    engine.play(small);
    EXPECT_TRUE(engine.state(small).playing);
    // Once the limit is gone house.ogg, refused under it, opens: a refusal for memory is not kept.
    EXPECT_GT(engine.open(asset("house.ogg")), 0)
        << "a sound refused for memory is had once there is some";
    // A failed decode stands for the unchanged file, whatever made it fail.
    EXPECT_EQ(engine.open(long_sound.string()), 0);
    ASSERT_TRUE(wait_until_no_instances(engine));
}

}  // namespace
}  // namespace platform::desktop
