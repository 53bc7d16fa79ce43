// The sounds, heard through OpenAL Soft's wave writer: every test's output
// goes to a WAV file that the test reads back once the engine is closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio.h"

namespace platform::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int out_rate = 22050;

// OpenAL reads its configuration once, at its first call: it is written
// before any test runs.
struct WaveOutput {
    fs::path conf, wav;
    WaveOutput() {
        const auto tag = std::to_string(getpid());
        conf = fs::temp_directory_path() / ("moorkeep-al-" + tag + ".conf");
        wav = fs::temp_directory_path() / ("moorkeep-al-" + tag + ".wav");
        std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=" << out_rate
                            << "\nchannels=mono\nsample-type=int16\n[wave]\nfile=" << wav.string()
                            << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    ~WaveOutput() {
        std::error_code e;
        fs::remove(conf, e);
        fs::remove(wav, e);
    }
};
const WaveOutput wave_output;

std::string asset(const char* name) { return std::string(MOORKEEP_ASSETS) + "/" + name; }

// The mixed output as one channel of values in -1..1.
std::vector<float> read_output() {
    std::ifstream in(wave_output.wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return out;
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    unsigned channels = 1, bits = 16, format = 1;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.data() + at, 4);
        std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            format = u16(body);
            channels = u16(body + 2);
            bits = u16(body + 14);
            if (format == 0xFFFE) format = u16(body + 24);
        } else if (id == "data") {
            size = std::min(size, bytes.size() - body);  // the writer may leave 0 here
            if (size == 0) size = bytes.size() - body;
            const std::size_t frame = channels * bits / 8;
            for (std::size_t f = body; f + frame <= body + size; f += frame) {
                float peak = 0;
                for (unsigned c = 0; c < channels; ++c) {
                    float v = 0;
                    const std::size_t p = f + c * bits / 8;
                    if (format == 3 && bits == 32) {
                        std::memcpy(&v, bytes.data() + p, 4);
                    } else if (bits == 16) {
                        v = static_cast<std::int16_t>(u16(p)) / 32768.0f;
                    }
                    if (std::fabs(v) > std::fabs(peak)) peak = v;
                }
                out.push_back(peak);
            }
            break;
        }
        at = body + size + (size & 1);
    }
    return out;
}

float peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

double energy(const std::vector<float>& s) {
    double e = 0;
    for (float v : s) e += static_cast<double>(v) * v;
    return e;
}

std::size_t samples(std::chrono::milliseconds t) { return out_rate * t.count() / 1000; }

bool wait_until_no_instances(SoundEngine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (engine.instances() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

constexpr float silence = 0.002f;

TEST(SoundFiles, AllTenDecodeToShortMonoSoundsThatAreNotSilent) {
    struct Want {
        const char* name;
        double min_s, max_s;
    };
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
        const double seconds = static_cast<double>(pcm.frames()) / pcm.rate;
        EXPECT_GE(seconds, w.min_s) << w.name;
        EXPECT_LE(seconds, w.max_s) << w.name;
        const auto loudest = std::max_element(pcm.samples.begin(), pcm.samples.end(),
                                              [](int a, int b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*loudest), 3000) << w.name;
        EXPECT_LT(std::abs(*loudest), 32767) << w.name << " clips";
    }
}

TEST(SoundFiles, MissingOrUndecodableFilesGiveNoSound) {
    Pcm pcm;
    EXPECT_FALSE(decode_ogg("/nonexistent/moorkeep.ogg", pcm));
    const fs::path junk = fs::temp_directory_path() / ("moorkeep-junk-" + std::to_string(getpid()));
    std::ofstream(junk) << "OggS but not really a sound file";
    EXPECT_FALSE(decode_ogg(junk.string(), pcm));

    SoundEngine engine;
    ASSERT_TRUE(engine.available());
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
        ASSERT_TRUE(engine.available());
        const auto h = engine.open(asset("hit.ogg"));
        ASSERT_GT(h, 0);
        engine.play(h);
        std::this_thread::sleep_for(500ms);
    }
    const auto out = read_output();
    ASSERT_GT(out.size(), samples(300ms));
    EXPECT_GT(peak(out, 0, out.size()), 0.05f);
}

TEST(SoundOutput, AStoppedLoopIsSilentAfterwards) {
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.available());
        const auto h = engine.open(asset("house.ogg"));
        ASSERT_GT(h, 0);
        engine.loop(h);
        std::this_thread::sleep_for(400ms);
        engine.stop(h);
        std::this_thread::sleep_for(600ms);
    }
    const auto out = read_output();
    ASSERT_GT(out.size(), samples(800ms));
    EXPECT_GT(peak(out, 0, out.size() - samples(500ms)), 0.05f);
    EXPECT_LT(peak(out, out.size() - samples(250ms), out.size()), silence);
}

TEST(SoundOutput, SoundsStartedByNameOverlapAndAreFreedWhenDone) {
    // The fuse's even hiss: two copies half a second apart add their
    // energy; a second start that cut the first short would add little.
    auto run = [](int starts) {
        {
            SoundEngine engine;
            EXPECT_TRUE(engine.available());
            for (int i = 0; i < starts; ++i) {
                if (i) std::this_thread::sleep_for(500ms);
                engine.play_file(asset("fuse.ogg"));
            }
            EXPECT_TRUE(wait_until_no_instances(engine));
            std::this_thread::sleep_for(200ms);
        }
        return energy(read_output());
    };
    const double once = run(1);
    const double twice = run(2);
    ASSERT_GT(once, 0.0);
    EXPECT_GT(twice, 1.6 * once);
    EXPECT_LT(twice, 2.4 * once);
}

TEST(SoundOutput, StopAllSilencesEverything) {
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.available());
        const auto h = engine.open(asset("house.ogg"));
        engine.loop(h);
        engine.play_file(asset("fuse.ogg"));
        std::this_thread::sleep_for(400ms);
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
    bool first_loops;   // the sound was started with loop (else play)
    char second;        // 'p' play, 'l' loop, 's' stop, then the state is read
    bool playing, looping;
    bool restarted;     // position back near the start
};

class SoundRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SoundRules, Apply) {
    const RuleCase& c = GetParam();
    SoundEngine engine;
    ASSERT_TRUE(engine.available());
    const auto h = engine.open(asset("house.ogg"));
    ASSERT_GT(h, 0);
    if (c.first_loops) engine.loop(h); else engine.play(h);
    std::this_thread::sleep_for(400ms);
    ASSERT_GT(engine.state(h).seconds, 0.2) << "the sound did not advance";
    switch (c.second) {
        case 'p': engine.play(h); break;
        case 'l': engine.loop(h); break;
        case 's': engine.stop(h); break;
    }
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
        RuleCase{"stop stops and rewinds a single play", false, 's', false, false, true}));

TEST(SoundRules, TwoHandlesOfOneFilePlayApart) {
    SoundEngine engine;
    ASSERT_TRUE(engine.available());
    const auto a = engine.open(asset("house.ogg"));
    const auto b = engine.open(asset("house.ogg"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    engine.loop(a);
    engine.play(b);
    engine.stop(b);
    EXPECT_TRUE(engine.state(a).playing);
    EXPECT_FALSE(engine.state(b).playing);
}

}  // namespace
}  // namespace platform::desktop
