// The desktop platform's threads under ThreadSanitizer, without a window:
// the game runs on a thread of its own as in the program, this thread plays
// the window (typing into the key ring, taking the newest picture, taking
// the full-screen request, closing), a second one plays the X11 listener
// (pause), and the sound engine's housekeeping thread frees the sounds the
// game starts. The sound output is OpenAL Soft's wave writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <ostream>
#include <string>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop_backend.h"
#include "runtime.h"
#include "sections.h"
#include "state.h"
#include "support/case_names.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::KeyEntry;
using platform::desktop::DesktopBackend;
using platform::desktop::KeyAction;
using platform::desktop::KeyOutcome;

// A folder with the ten sounds, made current, and the sound output going
// to a WAV file in it. OpenAL reads its configuration at its first call, so
// this is set up before any test runs.
struct Stage {
    fs::path home, folder;
    Stage() {
        home = fs::current_path();
        char name[] = "/tmp/moorkeep-threads-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        folder = name;
        for (const auto& e : fs::directory_iterator(MOORKEEP_ASSETS))
            if (e.path().extension() == ".ogg")
                fs::copy_file(e.path(), folder / e.path().filename());
        std::ofstream(folder / "al.conf")
            << "[general]\ndrivers=wave\n[wave]\nfile=" << (folder / "out.wav").string() << "\n";
        setenv("ALSOFT_CONF", (folder / "al.conf").c_str(), 1);
        fs::current_path(folder);
    }
    ~Stage() {
        std::error_code ignored;
        fs::current_path(home, ignored);
        fs::remove_all(folder, ignored);
    }
};
const Stage stage;

KeyOutcome entry(char c) { return {KeyAction::entry, KeyEntry::character(c)}; }

// A save in save house 1, so that a load starts with the house sound looping.
void write_save_file() {
    std::vector<unsigned char> b(159, 0);
    auto put = [&](int position, float v) { std::memcpy(&b[position - 1], &v, 4); };
    for (int k = 1; k <= 8; ++k) {
        put(4 * k, 1);
        put(36 + 8 * (k - 1), static_cast<float>(10 + k));
        put(40 + 8 * (k - 1), static_cast<float>(10 + k));
    }
    put(124, 30);   // crosses
    put(128, 30);   // SP charges
    put(132, 30);   // beast charges
    put(136, 1);    // the boomerang
    put(140, 40);   // bombs
    put(148, 300);  // health
    put(156, 1);
    std::ofstream("trmkp.dat", std::ios::binary).write(reinterpret_cast<char*>(b.data()), 159);
}

struct Round {
    const char* name;
    std::uint32_t seed;
    int close_after_ms;  // from the start of the game thread
    bool pauses;         // the listener pauses and the typing resumes
    bool map_at_close;   // "f" with no Enter: the close comes in the typed line
    bool end_key;        // closed by an end key rather than the window
};
std::ostream& operator<<(std::ostream& out, const Round& r) { return out << r.name; }

class DesktopThreads : public ::testing::TestWithParam<Round> {};

TEST_P(DesktopThreads, TypingAndClosingWhileTheGameRuns) {
    const Round r = GetParam();
    write_save_file();
    DesktopBackend backend;
    game::reset_state();
    platform::start(backend);

    std::atomic<int> exit_code{-1};
    std::thread game_thread([&] {
        exit_code = platform::run_program([] { game::run_game(); });
        backend.game_finished();
    });

    // The X11 listener: now and then a pause key.
    std::atomic<bool> closing{false};
    std::thread listener([&] {
        std::mt19937 rng(r.seed + 1);
        while (!closing && r.pauses) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
            backend.key_pressed(KeyOutcome{KeyAction::pause, {}});
        }
    });

    // The window: keys at about the keyboard's repeat rate and faster,
    // pictures taken as they come.
    std::mt19937 rng(r.seed);
    static const char keys[] = "adwxadwxadwxsskkeecvr12 zQ\r\x1b";
    const auto start = std::chrono::steady_clock::now();
    const auto close_at = start + std::chrono::milliseconds(r.close_after_ms);
    platform::Pixels picture{};
    std::uint64_t seen = 0;
    int pictures = 0;
    backend.key_pressed(entry(rng() % 2 ? '1' : '2'));
    while (std::chrono::steady_clock::now() < close_at && !backend.is_game_finished()) {
        if (backend.newest_picture(picture, seen)) ++pictures;
        backend.take_full_screen_request();
        const unsigned roll = rng() % 100;
        if (roll < 3) {
            backend.key_pressed(entry('f'));
            backend.key_pressed(entry('\r'));
        } else if (roll < 60) {
            backend.key_pressed(entry(keys[rng() % (sizeof keys - 1)]));
        } else if (roll < 62) {
            backend.key_pressed(KeyOutcome{KeyAction::entry, KeyEntry::extended(59)});
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 3000));
    }
    if (r.map_at_close) {
        backend.key_pressed(entry('f'));
        backend.key_pressed(entry('a'));
        std::this_thread::sleep_for(30ms);
    }
    closing = true;
    listener.join();
    if (r.end_key)
        EXPECT_EQ(backend.key_pressed(KeyOutcome{KeyAction::end_program, {}}),
                  KeyAction::end_program);
    else
        backend.request_stop();

    // As the program ends: wait for the game, then silence what is left.
    EXPECT_TRUE(backend.wait_game_finished(10s)) << "the game did not end after the close";
    backend.sound_stop_all();
    game_thread.join();
    EXPECT_EQ(exit_code, 0);
    EXPECT_GT(pictures, 0);
    platform::abandon_files();
}

INSTANTIATE_TEST_SUITE_P(Stress, DesktopThreads,
                         ::testing::Values(Round{"ShortGame", 1, 150, false, false, false},
                                           Round{"WithPauses", 2, 600, true, false, false},
                                           Round{"ClosedInTheMap", 3, 400, false, true, false},
                                           Round{"ClosedInTheMapWhilePaused", 4, 400, true, true,
                                                 true},
                                           Round{"EndKey", 5, 800, true, false, true},
                                           Round{"LongerGame", 6, 1500, true, false, false}),
                         testing_support::NameFrom(&Round::name));

// The game thread's sound calls in a random order for `length`: plays by
// name from `files`, the two long-lived sounds played, looped and stopped,
// now and then everything stopped, and with `opens` one of those opened. Sounds is the engine, or the backend's calls of the same
// names.
template <class Sounds>
void random_sound_calls(Sounds& sounds, unsigned seed, std::chrono::milliseconds length,
                        std::span<const char* const> files,
                        std::span<const char* const> opens = {}) {
    std::mt19937 rng(seed);
    const std::int32_t fuse = sounds.open("fuse.ogg");
    const std::int32_t house = sounds.open("house.ogg");
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
        // With opens, every other call is one.
        switch (rng() % (opens.empty() ? 6 : 12)) {
            case 0: sounds.play_file(files[rng() % files.size()]); break;
            case 1: sounds.play(fuse); break;
            case 2: sounds.stop(fuse); break;
            case 3: sounds.loop(house); break;
            case 4: sounds.stop(house); break;
            case 5:
                if (rng() % 20 == 0) sounds.stop_all();
                break;
            default: sounds.open(opens[rng() % opens.size()]); break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    }
}

// The backend's sound calls under the engine's names.
struct BackendSounds {
    DesktopBackend& backend;
    std::int32_t open(std::string_view file) { return backend.sound_open(file); }
    void play(std::int32_t h) { backend.sound_play(h); }
    void loop(std::int32_t h) { backend.sound_loop(h); }
    void stop(std::int32_t h) { backend.sound_stop(h); }
    void play_file(std::string_view file) { backend.sound_play_file(file); }
    void stop_all() { backend.sound_stop_all(); }
};

// The sound commands of the game thread against the housekeeping thread
// that frees finished sounds, and the program end's stop from another.
TEST(DesktopSounds, CommandsFromTheGameWhileFinishedSoundsAreFreed) {
    DesktopBackend backend;
    platform::start(backend);
    static const char* const files[] = {"fuse.ogg",   "house.ogg", "exp.ogg",    "flash.ogg",
                                        "srdout.ogg", "jab.ogg",   "dark.ogg",   "hit.ogg",
                                        "heart.ogg",  "star.ogg",  "missing.ogg"};
    std::thread game_thread([&] {
        BackendSounds sounds{backend};
        random_sound_calls(sounds, 7, 700ms, files);
    });
    game_thread.join();
    backend.sound_stop_all();
}

// When the output comes, from the engine's start.
struct Arrival {
    const char* name;
    int after_ms;
    // The game opens and plays by name a file replaced again and again, and
    // the output comes in the first decode the game's opens start after the
    // time; in each further round 40 ms later.
    bool in_a_decode;
    int rounds;
};
std::ostream& operator<<(std::ostream& out, const Arrival& a) { return out << a.name; }

// The output, opened at once and held back until let go.
struct HeldOutput {
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    void let_go() {
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        changed.notify_all();
    }
};

class SoundOutputArrival : public ::testing::TestWithParam<Arrival> {};

// The output opens while the game's sound calls go on: the opening thread
// binds the handles and starts the loops asked for meanwhile. After the
// open's bound (500 ms) the game's opens decode on its own thread as the
// output comes, and a file replaced again and again is decoded by the
// game's opens and by the housekeeping thread's plays by name at once.
// The output comes once an engine: each round is a new engine, and some
// hundreds of calls follow each arrival.
TEST_P(SoundOutputArrival, WhileTheGameCallsGoOn) {
    using platform::desktop::SoundEngine;
    const Arrival a = GetParam();
    static const char* const plain[] = {"hit.ogg"};
    static const char* const changing[] = {"hit.ogg", "changing.ogg", "jab.ogg"};
    const std::span<const char* const> files =
        a.in_a_decode ? std::span<const char* const>(changing) : plain;
    const std::span<const char* const> opens =
        a.in_a_decode ? files : std::span<const char* const>{};
    fs::copy_file("fuse.ogg", "changing.ogg", fs::copy_options::overwrite_existing);

    for (int round = 0; round < a.rounds; ++round) {
        SCOPED_TRACE(round);
        const auto start = std::chrono::steady_clock::now();
        auto held = std::make_shared<HeldOutput>();
        SoundEngine engine([held] {
            const SoundEngine::Output out = SoundEngine::open_default_output();
            std::unique_lock lock(held->mutex);
            held->changed.wait_for(lock, 10s, [&] { return held->go; });
            return out;
        });
        std::atomic<bool> game_done{false};
        std::thread game_thread([&] {
            random_sound_calls(engine, 11 + round, a.in_a_decode ? 500ms : 600ms, files, opens);
            game_done = true;
        });
        // Replaced by fuse.ogg and house.ogg in turn, each decoded some
        // milliseconds: each is a new file.
        std::thread changer([&] {
            for (int i = 0; a.in_a_decode && !game_done; ++i) {
                fs::copy_file(i % 2 ? "fuse.ogg" : "house.ogg", "changing.new",
                              fs::copy_options::overwrite_existing);
                fs::rename("changing.new", "changing.ogg");
                std::this_thread::sleep_for(3ms);
            }
        });
        std::this_thread::sleep_until(start + std::chrono::milliseconds(a.after_ms + 40 * round));
        if (a.in_a_decode) {
            const int decodes = engine.decodes();
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (engine.decodes() == decodes && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            EXPECT_GT(engine.decodes(), decodes) << "no open decoded";
        }
        held->let_go();
        EXPECT_TRUE(engine.wait_for_output(10s));
        game_thread.join();
        changer.join();
        engine.stop_all();
    }
    fs::remove("changing.ogg");
}

INSTANTIATE_TEST_SUITE_P(Sounds, SoundOutputArrival,
                         ::testing::Values(Arrival{"BeforeTheOpensBound", 200, false, 1},
                                           Arrival{"InADecodeAfterTheOpensBound", 550, true, 6}),
                         testing_support::NameFrom(&Arrival::name));

// An engine let go while its output is still opening, slowly: its end
// waits for the opening, so that the process never ends with the opening
// thread inside OpenAL, whose teardown at the exit frees what the opening
// uses. The opening here takes some 3 s, as one does on a busy machine
// under ThreadSanitizer.
TEST(SoundOutputEnd, WaitsForASlowOpening) {
    using platform::desktop::SoundEngine;
    auto opened = std::make_shared<std::atomic<bool>>(false);
    {
        SoundEngine engine([opened] {
            std::this_thread::sleep_for(3s);
            const SoundEngine::Output out = SoundEngine::open_default_output();
            *opened = true;
            return out;
        });
    }
    EXPECT_TRUE(*opened) << "the engine's end left its opening thread in OpenAL";
}

}  // namespace
