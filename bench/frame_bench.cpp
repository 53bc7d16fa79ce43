// What a frame costs on the headless backend, and what its larger parts
// cost: the sections without the polls, one poll, the frame head, a
// radius-40 circle, the status display.
// Each frame benchmark also reports the heap allocations made per frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_count.h"
#include "headless.h"
#include "platform.h"
#include "runtime.h"
#include "sections.h"
#include "state.h"

namespace {

// A game as it runs: title screen, new game, a few frames so that the
// eight slots are alive and active.
void start_running_game(platform::HeadlessBackend& backend) {
    game::reset_state();
    platform::start(backend);
    game::title_screen();
    game::new_game();
    game::star_placement();
    game::new_game_start();
    for (int i = 0; i < 3; ++i) game::run_frame();
}

// The eight enemies walked in from the edges, spread over the screen.
void enemies_on_screen() {
    for (int k = 1; k <= 8; ++k) {
        game::enemy[k].x = static_cast<game::num>(30 + 35 * k);
        game::enemy[k].y = static_cast<game::num>(k % 2 ? 60 : 160);
        game::enemy[k].kind = static_cast<game::num>(k % 5);
    }
}

// Runs the same frame over and over: the state and the generator go back
// to the snapshot before each one (a plain copy, a few hundred bytes).
// Without polls, a waiting map key ends the key loop at its first poll, so
// the figure is the frame's sections alone.
void run_frames(benchmark::State& bench, bool polls = true) {
    const game::State snapshot = game::state;
    const std::uint32_t random = platform::random_state();
    const game::Flow expected = polls ? game::Flow::next : game::Flow::map;
    std::int64_t unexpected = 0;

    const std::uint64_t before = bench_support::allocations();
    for (auto _ : bench) {
        game::state = snapshot;
        platform::set_random_state(random);
        if (!polls) platform::key_ring().push(platform::KeyEntry::character('f'));
        if (game::run_frame() != expected) ++unexpected;
    }
    const std::uint64_t made = bench_support::allocations() - before;

    bench.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    if (unexpected != 0) bench.SkipWithError("a frame ended early");
}

void BM_OutdoorFrame(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    start_running_game(backend);
    enemies_on_screen();
    run_frames(bench);
}
BENCHMARK(BM_OutdoorFrame)->Unit(benchmark::kMicrosecond);

void BM_OutdoorFrameWithoutPolls(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    start_running_game(backend);
    enemies_on_screen();
    run_frames(bench, false);
}
BENCHMARK(BM_OutdoorFrameWithoutPolls)->Unit(benchmark::kMicrosecond);

// Inside the save house of room (50, 25), where a loaded game starts.
void BM_IndoorFrame(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    start_running_game(backend);
    game::hero.inside = 1;
    game::hero.x = 150;
    game::hero.y = 130;
    game::screen.background = 14;
    game::run_frame();
    run_frames(bench);
}
BENCHMARK(BM_IndoorFrame)->Unit(benchmark::kMicrosecond);

// One poll of the key loop on an empty ring: the read, which is all an
// empty poll does (a frame presented every 8000 reads, as in play).
void BM_PollReadKey(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    start_running_game(backend);
    int reads = 0;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(platform::read_key());
        if (++reads == 8000) {
            reads = 0;
            platform::display_frame();
        }
    }
}
BENCHMARK(BM_PollReadKey);

// The frame head: present the finished frame, clear the screen.
void BM_FrameHead(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    start_running_game(backend);
    for (auto _ : bench) game::frame_head();
}
BENCHMARK(BM_FrameHead)->Unit(benchmark::kMicrosecond);

void BM_DrawCircle40(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    platform::start(backend);
    platform::set_screen_mode();
    for (auto _ : bench) platform::draw_circle(160, 100, 40, 14);
    benchmark::DoNotOptimize(platform::pixel(200, 100));
}
BENCHMARK(BM_DrawCircle40);

// The three lines of the status display, from row 1 each time.
void BM_HudDraw(benchmark::State& bench) {
    platform::HeadlessBackend backend;
    start_running_game(backend);
    game::inventory.crosses = 12;
    game::inventory.spCharges = 7;
    game::inventory.beastCharges = 4;
    game::inventory.bombs = 31;
    game::save.savedThisVisit = 1;
    const std::uint64_t before = bench_support::allocations();
    for (auto _ : bench) {
        platform::set_text_cursor(1, 1);
        game::hud_draw();
    }
    bench.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(bench_support::allocations() - before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HudDraw);

}  // namespace

BENCHMARK_MAIN();
