// The bomb: placement, fuse, explosion, blast square, stock gate.
#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using game::Flow;
using platform::SoundEvent;
using testing_support::screen_shows;

// The placed bomb at (x, y) is drawn from (x - 1, y - 5): spark, fuse, body.
// clang-format off
const std::vector<std::string> placed_bomb = {
    "......",
    "...4..",
    "...F..",
    "...F..",
    "...F..",
    "..8F..",
    ".8888.",
    ".8888.",
    "..88..",
    "......",
};
// clang-format on

class BombTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        // count() matches play and stop events against this handle, so it must be set before any
        // frame runs.
        game::sounds.fuse = platform::open_sound("fuse.ogg");
        // A stock above zero keeps the stock gate open; with no bombs the update stands still, as
        // the last fixture tests show.
        game::inventory.bombs = 5;
        game::hero.x = 100;
        game::hero.y = 100;
        game::hero.health = 100;
    }

    // One frame's bomb update on a cleared screen; the sound events it made.
    std::vector<SoundEvent> frame(Flow* flow = nullptr) {
        // Clearing first leaves screen_shows and circle_at seeing only what this one update drew.
        platform::clear_screen();
        // Events already logged are skipped by slicing from this size, so the result holds only
        // this update's sounds.
        const std::size_t before = backend.sounds.size();
        const Flow f = game::bomb_update();
        if (flow) *flow = f;
        return {backend.sounds.begin() + std::ptrdiff_t(before), backend.sounds.end()};
    }

    // A bomb at (x, y) whose next update starts the explosion.
    void about_to_explode(float x, float y) {
        game::bomb.x = x;
        game::bomb.y = y;
        game::bomb.visible = 1;
        game::bomb.ticking = 1;
        // The update raises the timer to 350, the frame in which the timeline test sees the
        // explosion begin.
        game::bomb.timer = 349;
    }

    // Tests four points of colour 4, 40 across and 33 up and down; the circle is only drawn and
    // plays no part in who is hit.
    static bool circle_at(int x, int y) {
        return platform::pixel(x + 40, y) == 4 && platform::pixel(x - 40, y) == 4 &&
               platform::pixel(x, y - 33) == 4 && platform::pixel(x, y + 33) == 4;
    }

    // A play_file event counts only when its file matches; every other kind counts only when it is
    // on the fuse handle.
    int count(const std::vector<SoundEvent>& events, SoundEvent::Kind kind,
              const std::string& file = {}) const {
        int n = 0;
        for (const auto& e : events)
            if (e.kind == kind && (kind != SoundEvent::play_file || e.file == file) &&
                (kind == SoundEvent::play_file || e.handle == game::sounds.fuse))
                ++n;
        return n;
    }
};

TEST_F(BombTest, TimelineFromPlacementToTheEndOfTheExplosion) {
    game::bomb.request = 1;
    // Frame 361 is one past the last circle frame, so it shows that everything has gone back to
    // rest.
    for (int f = 1; f <= 361; ++f) {
        const auto events = frame();
        const bool drawn = screen_shows(99, 95, placed_bomb);
        const bool circle = circle_at(100, 100);
        SCOPED_TRACE("frame " + std::to_string(f));
        // Frame 1 takes the request: the fuse starts, the request clears and the bomb takes the
        // hero's point.
        if (f == 1) {
            EXPECT_EQ(count(events, SoundEvent::play), 1);
            EXPECT_EQ(game::bomb.request, 0);
            EXPECT_EQ(game::bomb.x, 100);
            EXPECT_EQ(game::bomb.y, 100);
        } else {
            EXPECT_EQ(count(events, SoundEvent::play), 0);
        }
        // In frame 350 the fuse is stopped and exp.ogg plays in the same update.
        EXPECT_EQ(count(events, SoundEvent::stop), f == 350 ? 1 : 0);
        EXPECT_EQ(count(events, SoundEvent::play_file, "exp.ogg"), f == 350 ? 1 : 0);
        // Frame 350 still draws the bomb next to the first circle even though visible is already 0
        // after it.
        EXPECT_EQ(drawn, f <= 350);
        EXPECT_EQ(circle, f >= 350 && f <= 360);
        // The timer counts 1 to 359 and reads 0 from frame 360 on, the last frame that still draws
        // the circle.
        EXPECT_EQ(game::bomb.timer, f <= 359 ? f : 0);
        EXPECT_EQ(game::bomb.exploding, f >= 350 && f <= 359 ? 1 : 0);
        EXPECT_EQ(game::bomb.ticking, f <= 359 ? 1 : 0);
        EXPECT_EQ(game::bomb.visible, f <= 349 ? 1 : 0);
    }
    // The hero stood on the bomb: hurt once for the whole explosion.
    EXPECT_EQ(game::hero.health, 96);
    // 100 - 96 is one 4-point hit over ten explosion frames; the mark is cleared again once the
    // explosion ends.
    EXPECT_EQ(game::hero.blastHit, 0);
}

// The hit area is the square |dx| <= 40 and |dy| <= 40, edges included: (0, 38) is hit though the
// circle reaches only 33 up and down. An enemy goes from 5 to 1 hp.
TEST_F(BombTest, TheBlastSquareIncludesItsBoundsAndIgnoresTheDrawnCircle) {
    struct Case {
        int dx, dy;
        bool hit;
    } cases[] = {
        {0, 0, true},    {40, -40, true}, {-40, 40, true}, {0, 38, true},   {41, 0, false},
        {-41, 0, false}, {0, 41, false},  {0, -41, false}, {40, 41, false}, {-41, -40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset (" << c.dx << ", " << c.dy << ")");
        // Each case starts again from the fixture's reset so marks and health from the case before
        // cannot carry over.
        SetUp();  // a fresh state for each case
        about_to_explode(150, 100);
        game::hero.x = float(150 + c.dx);
        game::hero.y = float(100 + c.dy);
        game::enemy[3].x = game::hero.x;
        game::enemy[3].y = game::hero.y;
        game::enemy[3].hp = 5;
        game::enemy[3].alive = 1;
        frame();
        EXPECT_EQ(game::hero.health, c.hit ? 96 : 100);
        EXPECT_EQ(game::hero.blastHit, c.hit ? 1 : 0);
        EXPECT_EQ(game::enemy[3].hp, c.hit ? 1 : 5);
        EXPECT_EQ(game::enemy[3].hitMark, c.hit ? 1 : 0);
    }
}

// Health 4 drops to 0 and 1 drops to -3, both counted as death; 5 drops to 1 and the frame goes
// on. Health is not clamped at zero.
TEST_F(BombTest, HeroKilledByHisOwnBlastEndsTheFrameBeforeTheSlots) {
    struct Case {
        float health;
        Flow flow;
        float after;
    } cases[] = {{4, Flow::death, 0}, {5, Flow::next, 1}, {1, Flow::death, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health);
        SetUp();  // a fresh state for each case
        about_to_explode(100, 100);
        game::hero.health = c.health;
        game::enemy[1].x = 100;
        game::enemy[1].y = 100;
        game::enemy[1].hp = 5;
        game::enemy[1].alive = 1;
        Flow flow{};
        frame(&flow);
        EXPECT_EQ(flow, c.flow);
        EXPECT_EQ(game::hero.health, c.after);
        // On death the slots are not tested in that frame.
        EXPECT_EQ(game::enemy[1].hp, c.flow == Flow::death ? 5 : 1);
    }
}

// All eight slots sit at (90, 110), 10 from the bomb each way, so all are in the square.
TEST_F(BombTest, SlotsLoseFourAndDieAtZero) {
    struct Case {
        float hp, alive;
        float hp_after, alive_after;
    } cases[] = {
        {4, 1, 0, 0},
        {5, 1, 1, 1},
        {2, 0, -2, 0},  // a dead slot in the square is hit like a live one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hp " << c.hp << " alive " << c.alive);
        SetUp();  // a fresh state for each case
        about_to_explode(100, 100);
        // 200 across from the bomb, well past the square's 40.
        game::hero.x = 300;  // out of the square
        for (int k = 1; k <= 8; ++k) {
            game::enemy[k].x = 90;
            game::enemy[k].y = 110;
            game::enemy[k].hp = c.hp;
            game::enemy[k].alive = c.alive;
        }
        frame();
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(game::enemy[k].hp, c.hp_after) << "slot " << k;
            EXPECT_EQ(game::enemy[k].alive, c.alive_after) << "slot " << k;
            EXPECT_EQ(game::enemy[k].hitMark, 1) << "slot " << k;
        }
    }
}

// Marks keep each target to one hit per explosion; the hero who walks in at 355 is still hurt
// once, and the next explosion hurts both again (96 to 92, 16 to 12).
TEST_F(BombTest, OneHitPerExplosionEvenForATargetThatWalksInLate) {
    about_to_explode(100, 100);
    game::hero.x = 200;  // outside at first
    game::enemy[2].x = 100;
    game::enemy[2].y = 100;
    game::enemy[2].hp = 20;
    game::enemy[2].alive = 1;
    // f only labels the frame to match the timeline, since the timer starts from 349.
    for (int f = 350; f <= 360; ++f) {
        if (f == 355) game::hero.x = 120;  // walks into the square
        frame();
        EXPECT_EQ(game::hero.health, f < 355 ? 100 : 96) << "frame " << f;
    }
    EXPECT_EQ(game::enemy[2].hp, 16);
    // The next explosion finds every mark cleared.
    about_to_explode(100, 100);
    frame();
    EXPECT_EQ(game::hero.health, 92);
    EXPECT_EQ(game::enemy[2].hp, 12);
}

// A request while the fuse runs moves the bomb to the hero and plays the fuse again but keeps the
// timer, so the explosion still comes at 350, at the new point.
TEST_F(BombTest, APlacementDuringTheFuseMovesTheBombAndRestartsTheFuseSound) {
    game::bomb.request = 1;
    for (int f = 1; f < 300; ++f) frame();
    game::hero.x = 150;
    game::hero.y = 120;
    game::bomb.request = 1;
    auto events = frame();  // frame 300
    EXPECT_EQ(count(events, SoundEvent::play), 1);
    // 300, not 1: placement does not reset the fuse.
    EXPECT_EQ(game::bomb.timer, 300);
    EXPECT_TRUE(screen_shows(149, 115, placed_bomb));
    EXPECT_FALSE(screen_shows(99, 95, placed_bomb));
    for (int f = 301; f <= 350; ++f) events = frame();
    EXPECT_EQ(count(events, SoundEvent::play_file, "exp.ogg"), 1);
    EXPECT_TRUE(circle_at(150, 120));
    EXPECT_FALSE(circle_at(100, 100));
}

// A request during the explosion moves the circle and hits unmarked targets in the new square;
// when the explosion ends the new bomb stays drawn with the timer at 0 and never goes off.
TEST_F(BombTest, APlacementDuringTheExplosionLeavesALyingBomb) {
    about_to_explode(100, 100);
    game::enemy[1].x = 100;  // hit at the old point, and inside the new square
    game::enemy[1].y = 100;
    game::enemy[1].hp = 20;
    // 70 from the old point, outside that square; 35 from the new point at 135, inside.
    game::enemy[2].x = 170;  // only inside the new square
    game::enemy[2].y = 100;
    game::enemy[2].hp = 20;
    for (int f = 350; f <= 352; ++f) frame();
    EXPECT_EQ(game::enemy[1].hp, 16);
    EXPECT_EQ(game::enemy[2].hp, 20);

    game::hero.x = 135;
    game::hero.y = 100;
    game::bomb.request = 1;
    auto events = frame();  // timer 353
    EXPECT_EQ(count(events, SoundEvent::play), 1);
    EXPECT_TRUE(circle_at(135, 100));
    EXPECT_TRUE(screen_shows(134, 95, placed_bomb));
    EXPECT_EQ(game::enemy[1].hp, 16);  // already marked by this explosion
    EXPECT_EQ(game::enemy[2].hp, 16);
    EXPECT_EQ(game::hero.health, 96);

    int stops = 0;
    // The end of the explosion at 360 sends no stop, so the fuse started at 353 is left playing.
    for (int f = 354; f <= 360; ++f) stops += count(frame(), SoundEvent::stop);
    EXPECT_EQ(stops, 0);  // the new fuse plays out
    EXPECT_EQ(game::bomb.exploding, 0);
    EXPECT_EQ(game::bomb.ticking, 0);
    EXPECT_EQ(game::bomb.timer, 0);
    // Twenty more frames prove that the lying bomb starts no new fuse.
    for (int f = 0; f < 20; ++f) frame();
    EXPECT_EQ(game::bomb.timer, 0);
    EXPECT_TRUE(screen_shows(134, 95, placed_bomb));
    EXPECT_FALSE(circle_at(135, 100));
}

// Key e uses one bomb. The second press empties the stock, and while it is empty every update does
// nothing. The pending request is taken once the stock grows.
TEST_F(BombTest, TheLastBombFreezesTheFuseUntilTheStockGrows) {
    game::inventory.bombs = 2;
    testing_support::push_key("e");
    game::key_loop();
    EXPECT_EQ(game::inventory.bombs, 1);
    for (int f = 1; f <= 10; ++f) frame();
    EXPECT_EQ(game::bomb.timer, 10);
    EXPECT_TRUE(screen_shows(99, 95, placed_bomb));

    testing_support::push_key("e");
    game::key_loop();
    EXPECT_EQ(game::inventory.bombs, 0);
    EXPECT_EQ(game::bomb.request, 1);
    for (int f = 0; f < 30; ++f) {
        const auto events = frame();
        EXPECT_TRUE(events.empty());
    }
    EXPECT_EQ(game::bomb.timer, 10);
    EXPECT_EQ(game::bomb.request, 1);
    // A blank patch shows that no bomb is drawn while the stock is empty.
    EXPECT_TRUE(screen_shows(99, 95,
                             {"......", "......", "......", "......", "......", "......", "......",
                              "......", "......"}));

    game::inventory.bombs = 4;  // a pick-up
    game::hero.x = 130;
    const auto events = frame();
    EXPECT_EQ(count(events, SoundEvent::play), 1);
    EXPECT_EQ(game::bomb.x, 130);
    // The timer goes on from the frozen 10 to 11; the delayed placement takes the hero's new x of
    // 130.
    EXPECT_EQ(game::bomb.timer, 11);
    EXPECT_TRUE(screen_shows(129, 95, placed_bomb));
}

// After frame 350 the stock runs out: the timer stays at 350, nobody is hit again and no circle is
// drawn.
TEST_F(BombTest, WithNoStockARunningExplosionStandsStill) {
    about_to_explode(100, 100);
    frame();  // 350: hero marked and hurt
    game::inventory.bombs = 0;
    // With the mark cleared by hand, health still at 96 shows that the blast did not run again.
    game::hero.blastHit = 0;  // would be hit again if the blast still ran
    for (int f = 0; f < 20; ++f) frame();
    EXPECT_EQ(game::bomb.timer, 350);
    EXPECT_EQ(game::bomb.exploding, 1);
    EXPECT_EQ(game::hero.health, 96);
    EXPECT_FALSE(circle_at(100, 100));
}

// In a whole game run, the explosion armed at frame 2 kills the hero in that frame. The run then
// stops on the death screen, and the work after the bomb in that frame is skipped.
TEST(BombInTheGame, TheHerosOwnBlastEndsTheFrameOnTheDeathScreen) {
    testing_support::GameRun run;
    run.keys[0] = {"1"};
    int sword_frames = -1;
    run.on_frame = [&](int frame) {
        if (frame != 2) return;
        game::inventory.bombs = 2;
        game::hero.health = 4;
        game::bomb.x = game::hero.x;
        game::bomb.y = game::hero.y;
        game::bomb.ticking = 1;
        game::bomb.timer = 349;
        game::sword.active = 1;  // would count on if the frame went past the bomb
        sword_frames = 0;
    };
    // Enter answers the line that the death screen waits for.
    run.keys[2] = {"\r"};  // waits for the death screen's line
    run.stop_at = 10;      // a broken ending fails here instead of running on
    run.run();
    EXPECT_TRUE(run.ended_by_program);
    EXPECT_EQ(run.frames, 2);
    EXPECT_EQ(game::hero.health, 0);
    // A sword timer still at 0 shows that the frame ended before the sword was updated.
    EXPECT_EQ(game::sword.timer, sword_frames);
    const auto files = run.backend.files_played();
    EXPECT_EQ(std::count(files.begin(), files.end(), "exp.ogg"), 1);
}

}  // namespace
