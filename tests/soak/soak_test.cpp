// Long play on the headless backend: roaming games that save, load, open
// the map and walk off the world's edges, and games played to both ends.
// MOORKEEP_SOAK_FRAMES and MOORKEEP_SOAK_SEED set the length and the seed of
// the roaming run (tools/soak.sh runs a million frames).
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "game/harness.h"
#include "soak.h"
#include "support/case_names.h"

namespace {

long env_or(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// A line on the way, at most every 5 s, so that a long run shows that it
// moves: the games begun, the frames played, the time so far.
class Progress {
public:
    explicit Progress(long total) : total_(total) {}
    void at(int games, long frames) {
        const auto now = std::chrono::steady_clock::now();
        if (now - shown_ < std::chrono::seconds(5)) return;
        shown_ = now;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
        std::printf("soak: %ld of %ld frames, %d games, %lld s\n", frames, total_, games,
                    static_cast<long long>(seconds));
        std::fflush(stdout);
    }

private:
    long total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_ = start_;
};

// Each case plays in a folder of its own, where the save file goes.
class SoakTest : public ::testing::Test {
protected:
    std::filesystem::path home_, folder_;
    void SetUp() override {
        home_ = std::filesystem::current_path();
        char name[] = "/tmp/moorkeep-soak-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(folder_);
    }

    // A save file as the save plant of save house `point` writes it, with
    // the stars in rooms (10 + k, 10 + k).
    static void write_save_file(float point, float health) {
        std::array<unsigned char, 159> bytes{};
        auto put = [&](int position, float v) { std::memcpy(&bytes[position - 1], &v, 4); };
        for (int k = 1; k <= 8; ++k) {
            put(4 * k, 1);
            put(36 + 8 * (k - 1), static_cast<float>(10 + k));
            put(40 + 8 * (k - 1), static_cast<float>(10 + k));
        }
        for (int p = 100; p <= 120; p += 4) put(p, 1);
        put(148, health);
        put(156, point);
        std::ofstream("trmkp.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

// Ended by the game itself: exit code 0, every sound stopped, the closing
// screen's first row on the screen.
void expect_clean_end(const soak::Session& s, const soak::Outcome& out, const char* row1) {
    EXPECT_TRUE(out.ended_by_program);
    EXPECT_EQ(out.exit_code, 0);
    ASSERT_FALSE(s.backend().sounds.empty());
    EXPECT_EQ(s.backend().sounds.back().kind, platform::SoundEvent::stop_all);
    EXPECT_EQ(testing_support::text_row(1, 15), row1);
}

TEST_F(SoakTest, RoamingGamesKeepEveryInvariant) {
    const long total = env_or("MOORKEEP_SOAK_FRAMES", 20000);
    const auto seed = static_cast<std::uint32_t>(env_or("MOORKEEP_SOAK_SEED", 1987));
    std::mt19937 sessions(seed);

    soak::Outcome sum;
    Progress progress(total);
    int runs = 0, loads = 0, wins = 0;
    const int spawns_before = soak::spawn_checks, maps_before = soak::map_screens;
    const int wraps_before = soak::wrap_checks;
    for (long played = 0; played < total && !HasFailure(); ++runs) {
        const int budget =
            static_cast<int>(std::min<long>(total - played, 1500 + sessions() % 4500));
        const bool load = runs > 0 && sessions() % 2 == 0;
        loads += load;
        soak::Session session(sessions(), soak::Style::roam, budget);
        session.on_frame = [&](int frame) { progress.at(runs + 1, played + frame); };
        const soak::Outcome out = session.run(load);
        EXPECT_EQ(out.exit_code, 0) << "run " << runs;
        EXPECT_FALSE(out.died) << "run " << runs;
        if (out.won) {
            ++wins;
            EXPECT_TRUE(out.ended_by_program) << "run " << runs;
        } else {
            EXPECT_FALSE(out.ended_by_program) << "run " << runs;
        }
        played += out.frames + 1;
        sum.frames += out.frames;
        sum.saves += out.saves;
        sum.loads_into_house += out.loads_into_house;
        sum.rooms_entered += out.rooms_entered;
        sum.houses_entered += out.houses_entered;
        sum.wraps += out.wraps;
    }
    const int maps = soak::map_screens - maps_before;
    std::printf(
        "soak: %d frames in %d games (%d loaded, %d won): %d rooms, %d houses, "
        "%d saves, %d loads into a save house, %d maps, %d world wraps\n",
        sum.frames, runs, loads, wins, sum.rooms_entered, sum.houses_entered, sum.saves,
        sum.loads_into_house, maps, sum.wraps);

    // The play reached what it is meant to go through.
    EXPECT_GT(soak::spawn_checks, spawns_before) << "the spawn step was not checked";
    EXPECT_GT(soak::wrap_checks, wraps_before) << "the world wrap was not checked";
    EXPECT_GT(sum.rooms_entered, 0);
    EXPECT_GT(sum.houses_entered, 0);
    EXPECT_GT(sum.saves, 0);
    EXPECT_GT(sum.loads_into_house, 0);
    EXPECT_GT(maps, 0);
}

// Dying: a new game, and a game loaded in each save house, with the health
// cut at the second frame; the player walks into the enemies.
struct DeathCase {
    std::uint32_t seed;
    float save_point;  // 0: a new game
};
std::ostream& operator<<(std::ostream& out, const DeathCase& c) {
    return out << "seed " << c.seed << (c.save_point != 0 ? ", loaded" : ", new game");
}

class Deaths : public SoakTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(Deaths, EndOnTheDeathScreenWithExitCodeZero) {
    const DeathCase c = GetParam();
    if (c.save_point != 0) write_save_file(c.save_point, 100);
    soak::Session session(c.seed, soak::Style::die, 8000);
    const soak::Outcome out = session.run(c.save_point != 0);
    ASSERT_TRUE(out.died) << "seed " << c.seed << ": alive after " << out.frames << " frames";
    expect_clean_end(session, out, "YOU DIED! GAME OVER :(");
    // The prompt and the line typed at it, echoed.
    std::string typed = "? " + game::input.answer;
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    EXPECT_EQ(testing_support::text_row(2, 15), typed);
    EXPECT_EQ(out.loads_into_house, c.save_point != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Soak, Deaths,
                         ::testing::Values(DeathCase{11, 0}, DeathCase{12, 0}, DeathCase{13, 0},
                                           DeathCase{14, 1}, DeathCase{15, 2}),
                         [](const auto& info) {  // "Seed11NewGame", "Seed14FromSaveHouse1"
                             const int house = static_cast<int>(info.param.save_point);
                             return "Seed" + std::to_string(info.param.seed) +
                                    (house ? "FromSaveHouse" + std::to_string(house) : "NewGame");
                         });

// Winning: the player walks from star to star and presses space at last.
class Wins : public SoakTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(Wins, EndOnTheWinScreenWithExitCodeZero) {
    soak::Session session(GetParam(), soak::Style::win, 40000);
    const soak::Outcome out = session.run(false);
    ASSERT_TRUE(out.won) << "seed " << GetParam() << ": " << out.frames << " frames";
    expect_clean_end(session, out, "YOU WON GOT ALL 8 STARS CONGRATS!!");
}

INSTANTIATE_TEST_SUITE_P(Soak, Wins, ::testing::Values(21u, 22u),
                         testing_support::NumberedAs{"Seed"});

// A game loaded from a save house goes on to win: the save brought the
// stars back where they were.
TEST_F(SoakTest, LoadedGameWins) {
    write_save_file(2, 200);
    soak::Session session(31, soak::Style::win, 40000);
    const soak::Outcome out = session.run(true);
    EXPECT_EQ(out.loads_into_house, 1);
    ASSERT_TRUE(out.won) << out.frames << " frames";
    expect_clean_end(session, out, "YOU WON GOT ALL 8 STARS CONGRATS!!");
}

}  // namespace
