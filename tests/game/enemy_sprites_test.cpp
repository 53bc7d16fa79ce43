// Enemy sprites on the virtual screen: shape and colour by kind and facing,
// slot order on overlap, clipping, and what the draw loop leaves behind.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using game::enemy;
using game::enemyDraw;

constexpr int grass = 2;  // the outdoor background
constexpr int kind_colour[5] = {4, 6, 0, 10, 15};

struct Extent {
    int dx0, dx1, dy0, dy1;
    bool operator==(const Extent&) const = default;
};

// Smallest to largest offsets of a sprite's pixels, by kind and facing.
constexpr Extent extents[5][4] = {
    {{-3, 4, 1, 5}, {1, 5, -3, 4}, {1, 5, 0, 7}, {0, 7, 1, 5}},
    {{-3, 4, 1, 5}, {1, 5, -3, 4}, {1, 5, 0, 7}, {0, 7, 1, 5}},
    {{-5, 4, 1, 5}, {1, 5, -5, 4}, {1, 5, 0, 9}, {0, 9, 1, 5}},
    {{-5, 4, 1, 4}, {1, 4, -5, 4}, {1, 4, 0, 9}, {0, 9, 1, 4}},
    {{0, 4, 1, 2}, {0, 4, 1, 2}, {0, 4, 1, 2}, {0, 4, 1, 2}},
};

struct Pixel {
    int dx, dy, colour;
    auto operator<=>(const Pixel&) const = default;
    friend void PrintTo(const Pixel& p, std::ostream* os) {
        *os << "(" << p.dx << "," << p.dy << ":" << p.colour << ")";
    }
};

class EnemySpriteTest : public testing_support::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        platform::set_colour(15, grass);
        fresh();
    }

    // A grass screen, every slot far off it unless a case puts it somewhere.
    static void fresh() {
        platform::clear_screen();
        for (int k = 1; k <= 8; ++k) put(k, 0, 0, -100, -100);
    }

    static void put(int k, double kind, double facing, double x, double y) {
        enemy[k].kind = static_cast<float>(kind);
        enemy[k].facing = static_cast<float>(facing);
        enemy[k].x = static_cast<float>(x);
        enemy[k].y = static_cast<float>(y);
    }

    // Every pixel that is not grass, as offsets from (ox, oy).
    static std::vector<Pixel> drawn(int ox, int oy) {
        std::vector<Pixel> out;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (int c = platform::pixel(x, y); c != grass) out.push_back({x - ox, y - oy, c});
        return out;
    }

    // A sprite drawn alone in slot 1 at (160, 100).
    static std::vector<Pixel> sprite(int kind, int facing) {
        put(1, kind, facing, 160, 100);
        game::enemy_draw_loop();
        return drawn(160, 100);
    }
};

// The black enemy's colour is the screen mode's start background, so the
// sprites are drawn on grass.
TEST_F(EnemySpriteTest, EveryKindAndFacingHasItsExtentAndColour) {
    for (int kind = 0; kind < 5; ++kind) {
        for (int facing = 0; facing < 4; ++facing) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " facing " + std::to_string(facing));
            platform::clear_screen();
            const auto pixels = sprite(kind, facing);
            ASSERT_FALSE(pixels.empty());
            Extent got{1000, -1000, 1000, -1000};
            for (const Pixel& p : pixels) {
                EXPECT_EQ(p.colour, kind_colour[kind]);
                got = {std::min(got.dx0, p.dx), std::max(got.dx1, p.dx), std::min(got.dy0, p.dy),
                       std::max(got.dy1, p.dy)};
            }
            EXPECT_EQ(got, extents[kind][facing]);
        }
    }
}

// Up is left with the axes exchanged, down is right likewise; the white
// enemy looks the same every way.
TEST_F(EnemySpriteTest, UpAndDownAreLeftAndRightTransposed) {
    auto transposed = [](std::vector<Pixel> v) {
        for (Pixel& p : v) std::swap(p.dx, p.dy);
        std::sort(v.begin(), v.end());
        return v;
    };
    auto sorted = [](std::vector<Pixel> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        std::vector<Pixel> faces[4];
        for (int facing = 0; facing < 4; ++facing) {
            platform::clear_screen();
            faces[facing] = sorted(sprite(kind, facing));
        }
        if (kind == 4) {
            for (int facing = 1; facing < 4; ++facing) EXPECT_EQ(faces[facing], faces[0]);
        } else {
            EXPECT_EQ(faces[1], transposed(faces[0]));
            EXPECT_EQ(faces[2], transposed(faces[3]));
        }
    }
}

struct Picture {
    int kind, facing;
    int dx0, dy0;                   // offset of the picture's top-left character
    std::vector<std::string> rows;  // one character per palette index, '.' grass
};

// clang-format off
const std::vector<Picture> pictures = {
    {0, 0, -3, 1, {"...4...4",
                   "4444.444",
                   "...4.444",
                   "4444.444",
                   "...4...4"}},
    {0, 3, 0, 1, {"4...4...",
                  "4.444444",
                  "4.444...",
                  "4.444444",
                  "4...4..."}},
    {1, 0, -3, 1, {"...6...6",
                   "6666.666",
                   "..66.666",
                   "6666.666",
                   "...6...6"}},
    {1, 3, 0, 1, {"6...6...",
                  "6.666666",
                  "6.6666..",
                  "6.666666",
                  "6...6..."}},
    {2, 0, -5, 1, {".....0...0",
                   "000000.000",
                   ".....0.000",
                   "000000.000",
                   ".....0...0"}},
    {2, 3, 0, 1, {"0...0.....",
                  "0.00000000",
                  "0.000.....",
                  "0.00000000",
                  "0...0....."}},
    {3, 0, -5, 1, {"aaaaaa...a",
                   ".....a.aaa",
                   ".....a.aaa",
                   "aaaaaa...a"}},
    {3, 3, 0, 1, {"a...aaaaaa",
                  "a.aaa.....",
                  "a.aaa.....",
                  "a...aaaaaa"}},
    {4, 2, 0, 1, {"f.fff",
                  "f.fff"}},
};
// clang-format on

int colour_of(char c) {
    if (c == '.') return grass;
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

// The picture's pixels as offsets from the enemy's position.
std::vector<Pixel> picture_pixels(int kind, int facing) {
    std::vector<Pixel> out;
    for (const Picture& pic : pictures) {
        if (pic.kind != kind || pic.facing != facing) continue;
        for (int r = 0; r < static_cast<int>(pic.rows.size()); ++r)
            for (int c = 0; c < static_cast<int>(pic.rows[r].size()); ++c)
                if (pic.rows[r][c] != '.')
                    out.push_back({pic.dx0 + c, pic.dy0 + r, colour_of(pic.rows[r][c])});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(EnemySpriteTest, SpritesMatchTheirPictures) {
    for (const Picture& pic : pictures) {
        SCOPED_TRACE("kind " + std::to_string(pic.kind) + " facing " + std::to_string(pic.facing));
        fresh();
        auto got = sprite(pic.kind, pic.facing);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, picture_pixels(pic.kind, pic.facing));
    }
}

TEST_F(EnemySpriteTest, HigherSlotWinsWhereSpritesOverlap) {
    struct Case {
        int low, high;
        int low_kind, high_kind;
    };
    const Case cases[] = {
        {1, 8, 0, 3},  // red under green
        {4, 5, 3, 0},  // green under red
        {2, 7, 4, 2},  // white under black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("slots " + std::to_string(c.low) + " and " + std::to_string(c.high));
        fresh();
        // Facing right: both bodies have a pixel at (0, 1) and (4, 1).
        put(c.low, c.low_kind, 3, 50, 60);
        put(c.high, c.high_kind, 3, 50, 60);
        game::enemy_draw_loop();
        EXPECT_EQ(platform::pixel(50, 61), kind_colour[c.high_kind]);
        EXPECT_EQ(platform::pixel(54, 61), kind_colour[c.high_kind]);
    }
}

// The draw loop leaves its counter at 0 and the copies of slot 8.
TEST_F(EnemySpriteTest, DrawRecordEndsOnSlotEightWithCounterZero) {
    put(8, 3, 2, 77, -4);
    game::enemy_draw_loop();
    EXPECT_EQ(enemyDraw.slot, 0);
    EXPECT_EQ(enemyDraw.kind, 3);
    EXPECT_EQ(enemyDraw.facing, 2);
    EXPECT_EQ(enemyDraw.x, 77);
    EXPECT_EQ(enemyDraw.y, -4);
}

// A slot with a kind or facing outside the table draws nothing; the
// slots after it are drawn as usual.
TEST_F(EnemySpriteTest, UnknownKindOrFacingDrawsNothing) {
    struct Case {
        float kind, facing;
    };
    const Case cases[] = {{5, 0}, {-1, 1}, {1.5f, 2}, {0, 4}, {2, -1}, {3, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " facing " + std::to_string(c.facing));
        fresh();
        put(4, c.kind, c.facing, 100, 100);
        put(6, 4, 0, 200, 100);
        game::enemy_draw_loop();
        for (const Pixel& p : drawn(0, 0)) {
            EXPECT_GE(p.dx, 200) << "at " << p.dx << "," << p.dy;
            EXPECT_EQ(p.colour, 15);
        }
        EXPECT_EQ(platform::pixel(200, 101), 15);
    }
}

// Off the edges only the pixels on the screen show; nothing wraps round.
TEST_F(EnemySpriteTest, PartlyOffScreenIsClipped) {
    struct Case {
        const char* edge;
        int kind, facing, x, y;
    };
    const Case cases[] = {
        {"left", 0, 3, -2, 100},
        {"right", 2, 0, 317, 50},
        {"top", 3, 3, 100, -2},
        {"bottom right corner", 4, 2, 318, 198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        fresh();
        put(1, c.kind, c.facing, c.x, c.y);
        game::enemy_draw_loop();
        std::vector<Pixel> want;
        for (const Pixel& p : picture_pixels(c.kind, c.facing)) {
            const int x = c.x + p.dx, y = c.y + p.dy;
            if (x >= 0 && x < 320 && y >= 0 && y < 200) want.push_back({x, y, p.colour});
        }
        ASSERT_FALSE(want.empty());
        auto got = drawn(0, 0);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// Wherever a new enemy is placed, none of its sprite is on the screen.
TEST_F(EnemySpriteTest, SpawnPlacesShowNothing) {
    struct Place {
        int side;
        double x, y;
        int facing;
    };
    const Place places[] = {
        {0, -12, 0, 3}, {0, -12, 199, 3},  // left
        {1, 0, -12, 2}, {1, 299, -12, 2},  // top
        {2, 325, 0, 0}, {2, 325, 199, 0},  // right
        {3, 0, 225, 1}, {3, 299, 225, 1},  // bottom
    };
    for (const Place& p : places) {
        for (int kind = 0; kind < 5; ++kind) {
            SCOPED_TRACE("side " + std::to_string(p.side) + " at " + std::to_string(p.x) + "," +
                         std::to_string(p.y) + " kind " + std::to_string(kind));
            platform::clear_screen();
            put(1, kind, p.facing, p.x, p.y);
            game::enemy_draw_loop();
            EXPECT_TRUE(drawn(0, 0).empty());
        }
    }
}

}  // namespace
