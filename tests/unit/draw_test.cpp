/*
 * Checks the screen's drawing calls (lines, single points, circles and pen paths) through the
 * ScreenTest fixture. It compares pixels, the graphics cursor and the last drawing colour with
 * what each case expects. References are either literal pictures read through the `ink` legend, or
 * the screen as drawn by simpler calls: the same line shifted onto the screen, or the separate
 * lines a pen path should make. Where one test runs several cases, set_screen_mode comes before
 * each, so every case starts from a cleared screen. Far, infinite and NaN coordinates are expected
 * to draw only on-screen pixels and to raise no error box.
 */
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "screen_fixture.h"

using namespace platform;
using screen_testing::picture;
using screen_testing::ScreenTest;

namespace {

// picture() writes colour 0 as '.' and colour 9 as '#'.
const screen_testing::Legend ink = {{0, '.'}, {9, '#'}};

struct Line {
    double x1, y1, x2, y2;
};

// ---- Lines ---------------------------------------------------------------

struct LineCase {
    const char* name;
    Line line;
    // Five rows of nine characters, each row ending in '\n'.
    const char* expected;  // the 9 x 5 region at the origin
};

// clang-format off
const LineCase line_cases[] = {
    {"horizontal", {1, 2, 6, 2},
     ".........\n"
     ".........\n"
     ".######..\n"
     ".........\n"
     ".........\n"},
    {"vertical", {3, 4, 3, 0},
     "...#.....\n"
     "...#.....\n"
     "...#.....\n"
     "...#.....\n"
     "...#.....\n"},
    {"45 degrees down", {0, 0, 4, 4},
     "#........\n"
     ".#.......\n"
     "..#......\n"
     "...#.....\n"
     "....#....\n"},
    {"45 degrees up", {2, 4, 6, 0},
     "......#..\n"
     ".....#...\n"
     "....#....\n"
     "...#.....\n"
     "..#......\n"},
    // y = 3x/8: 0 .375 .75 1.125 1.5 1.875 2.25 2.625 3
    {"shallow", {0, 0, 8, 3},
     "##.......\n"
     "..##.....\n"
     "....###..\n"
     ".......##\n"
     ".........\n"},
    // x = 3y/4: 0 .75 1.5 2.25 3
    {"steep", {0, 0, 3, 4},
     "#........\n"
     ".#.......\n"
     "..#......\n"
     "..#......\n"
     "...#.....\n"},
    // minor halves go away from zero: y = 0.5 -> 1, 1.5 -> 2
    {"minor halves away from zero", {0, 0, 4, 2},
     "#........\n"
     ".##......\n"
     "...##....\n"
     ".........\n"
     ".........\n"},
    // the same line, drawn from the other end, gives the same pixels
    {"minor halves, other direction", {4, 2, 0, 0},
     "#........\n"
     ".##......\n"
     "...##....\n"
     ".........\n"
     ".........\n"},
    {"minor halves, falling", {0, 2, 4, 0},
     "....#....\n"
     "..##.....\n"
     "##.......\n"
     ".........\n"
     ".........\n"},
    // ends round halves to even: 0.5 -> 0, 3.5 -> 4, 1.5 -> 2, 2.5 -> 2
    {"ends round halves to even", {0.5, 1.5, 3.5, 2.5},
     ".........\n"
     ".........\n"
     "#####....\n"
     ".........\n"
     ".........\n"},
    {"ends just off the halves", {0.51, 0.49, 3.49, 0.49},
     ".###.....\n"
     ".........\n"
     ".........\n"
     ".........\n"
     ".........\n"},
    {"a single point", {5.4, 3.6, 4.6, 4.4},
     ".........\n"
     ".........\n"
     ".........\n"
     ".........\n"
     ".....#...\n"},
};
// clang-format on

TEST_F(ScreenTest, LinesFollowTheSteppingAndRoundingRules) {
    // The pixel count below covers the whole screen, so each case needs the cleared screen
    // set_screen_mode gives.
    for (const auto& c : line_cases) {
        set_screen_mode();
        draw_line(c.line.x1, c.line.y1, c.line.x2, c.line.y2, 9);
        EXPECT_EQ(picture(0, 0, 9, 5, ink), c.expected) << c.name;
        // The screen's count of colour 9 must equal the '#' in the region, so no pixel lies
        // outside it. For example, "horizontal" gives 6.
        EXPECT_EQ(screen_testing::count_pixels(9),
                  [&] {
                      int n = 0;
                      for (char ch : std::string(c.expected)) n += ch == '#';
                      return n;
                  }())
            << c.name << ": pixels outside the region";
        // The cursor ends on the second end, unrounded; 3.49 stays 3.49, compared as float.
        EXPECT_EQ(graphics_cursor_x(), static_cast<float>(c.line.x2)) << c.name;
        EXPECT_EQ(graphics_cursor_y(), static_cast<float>(c.line.y2)) << c.name;
        EXPECT_EQ(last_drawing_colour(), 9) << c.name;
    }
}

// A line that leaves the screen draws exactly the pixels of the whole line
// that lie on the screen. The reference is the same line moved along its
// major axis until it lies wholly on the screen.
TEST_F(ScreenTest, PartlyOffScreenLineDrawsTheOnScreenPartOfTheWholeLine) {
    // The shift is a whole number, so the shifted reference keeps the same rounding.
    struct Case {
        Line line;
        int shift_x, shift_y;  // moves the line onto the screen
    };
    // Example, first case: shifting x by 40 gives (3,20)-(91,61), which lies wholly on the screen.
    // Pixel (x,y) of the clipped line must then match (x+40,y) of the reference.
    const Case cases[] = {
        {{-37, 20, 51, 61}, 40, 0},      // shallow, off the left
        {{290, 5, 347, 33}, -40, 0},     // shallow, off the right
        {{100, -45, 131, 77}, 0, 50},    // steep, off the top
        {{200, 150, 187, 263}, 0, -70},  // steep, off the bottom
        {{-20, -20, 30, 30}, 25, 25},    // 45 degrees through the corner
        {{300, 190, 330, 220}, -40, -40},
    };
    for (const auto& c : cases) {
        set_screen_mode();
        draw_line(c.line.x1 + c.shift_x, c.line.y1 + c.shift_y, c.line.x2 + c.shift_x,
                  c.line.y2 + c.shift_y, 9);
        const Pixels whole = screen_pixels();
        set_screen_mode();
        draw_line(c.line.x1, c.line.y1, c.line.x2, c.line.y2, 9);
        int drawn = 0, expected = 0;
        // Every screen pixel is checked both ways: a pixel that is set must be in the reference,
        // and a reference pixel that lands on the screen must be set.
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) {
                const int sx = x + c.shift_x, sy = y + c.shift_y;
                const bool in_whole = sx >= 0 && sy >= 0 && sx < screen_width &&
                                      sy < screen_height && whole[sy * screen_width + sx] == 9;
                EXPECT_EQ(pixel(x, y) == 9, in_whole)
                    << "line (" << c.line.x1 << "," << c.line.y1 << ")-(" << c.line.x2 << ","
                    << c.line.y2 << ") at (" << x << "," << y << ")";
                drawn += pixel(x, y) == 9;
                expected += in_whole;
            }
        // Each case must actually cross the screen, or matching zero with zero would pass.
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(ScreenTest, FarAndBrokenLineEndsDrawOnlyWhatLiesOnTheScreen) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Ends at ±1e30 must still give exactly the screen_width pixels of row 5.
    draw_line(-1e30, 5, 1e30, 5, 9);  // a whole pixel row
    EXPECT_EQ(screen_testing::count_pixels(9), screen_width);
    for (int x = 0; x < screen_width; ++x) ASSERT_EQ(pixel(x, 5), 9) << x;

    set_screen_mode();
    // Steps (160,100), (161,101) and so on. The last on-screen row is 199, so k runs 0..99, which
    // makes 100 pixels.
    draw_line(160, 100, 1e30, 1e30, 9);  // 45 degrees to the far corner
    EXPECT_EQ(screen_testing::count_pixels(9), 100);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(pixel(160 + k, 100 + k), 9) << k;

    set_screen_mode();
    // Cases: a NaN end, an infinite end, both ends infinite, and lines lying wholly off the screen
    // (far right and below, left of it, far above).
    const Line nothing[] = {{nan, 10, 20, 30},      {10, 10, inf, 10},
                            {-inf, -inf, inf, inf}, {1e30, 1e30, 2e30, 5e29},
                            {-5e20, 10, -1e20, 50}, {1e300, -1e300, -1e300, -1e300}};
    for (const auto& l : nothing) draw_line(l.x1, l.y1, l.x2, l.y2, 9);
    EXPECT_EQ(screen_testing::count_pixels(9), 0);
    // Unlike a circle wholly off the screen, a line off the screen still records its colour.
    EXPECT_EQ(last_drawing_colour(), 9);  // drawing off screen is no error
    EXPECT_TRUE(backend.error_boxes.empty());
}

// ---- Points ----------------------------------------------------------------

TEST_F(ScreenTest, PointRoundsHalvesToEvenAndOffScreenStillMovesTheCursor) {
    // Halves go to even: 2.5 gives 2 and 3.5 gives 4. The cursor keeps the unrounded values.
    plot_point(2.5, 3.5, 9);
    EXPECT_EQ(pixel(2, 4), 9);
    EXPECT_EQ(screen_testing::count_pixels(9), 1);
    EXPECT_EQ(graphics_cursor_x(), 2.5);
    EXPECT_EQ(graphics_cursor_y(), 3.5);

    // Nothing is drawn, yet both the cursor and the colour are taken.
    plot_point(-3, 400, 12);
    EXPECT_EQ(screen_testing::count_pixels(12), 0);
    EXPECT_EQ(graphics_cursor_x(), -3);
    EXPECT_EQ(graphics_cursor_y(), 400);
    EXPECT_EQ(last_drawing_colour(), 12);

    // 319.4 rounds to 319, while 319.5 rounds half to even, to 320, one past the right edge.
    plot_point(319.4, 199.4, 13);  // the last pixel
    plot_point(319.5, 0, 13);      // rounds to 320: off
    EXPECT_EQ(pixel(319, 199), 13);
    EXPECT_EQ(screen_testing::count_pixels(13), 1);
}

// ---- Circles ---------------------------------------------------------------

struct Box {
    // Starts inverted, so the first matching pixel sets all four sides. With no pixel found, x1 <
    // x0.
    int x0 = screen_width, y0 = screen_height, x1 = -1, y1 = -1;
};

Box ink_box(int colour) {
    Box b;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (pixel(x, y) == colour) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Width is 2r+1. Height is 2·round(5r/6)+1: r=6 gives 5, so 11; r=32 gives 26.67→27, so 55; r=40
// gives 33.33→33, so 67.
TEST_F(ScreenTest, CircleSpansAreFlattenedBySixths) {
    struct Case {
        int radius, width, height;
    };
    for (const auto& c : {Case{6, 13, 11}, Case{32, 65, 55}, Case{40, 81, 67}}) {
        set_screen_mode();
        draw_circle(160, 100, c.radius, 9);
        const Box b = ink_box(9);
        EXPECT_EQ(b.x1 - b.x0 + 1, c.width) << "radius " << c.radius;
        EXPECT_EQ(b.y1 - b.y0 + 1, c.height) << "radius " << c.radius;
        EXPECT_EQ(b.x0 + b.x1, 2 * 160) << "radius " << c.radius;  // centred
        EXPECT_EQ(b.y0 + b.y1, 2 * 100) << "radius " << c.radius;
    }
}

// 13 by 11 characters, so 14 characters to a row with its '\n'.
const char* const radius_6 =
    "....#####....\n"
    "..##.....##..\n"
    ".#.........#.\n"
    ".#.........#.\n"
    "#...........#\n"
    "#...........#\n"
    "#...........#\n"
    ".#.........#.\n"
    ".#.........#.\n"
    "..##.....##..\n"
    "....#####....\n";

TEST_F(ScreenTest, CircleOfRadiusSixHasItsPixelSet) {
    // Colour 3 is set first, so reading 9 afterwards shows that the circle set the colour.
    plot_point(0, 0, 3);
    draw_circle(200, 45, 6, 9);  // the dark house's ring
    // The centre (200,45) with half-width 6 and half-height 5 spans x 194..206 and y 40..50.
    EXPECT_EQ(picture(194, 40, 13, 11, ink), radius_6);
    // 5+4+2+2+2+2+2+2+2+4+5 '#' in the picture.
    EXPECT_EQ(screen_testing::count_pixels(9), 32);
    EXPECT_EQ(graphics_cursor_x(), 200);
    EXPECT_EQ(graphics_cursor_y(), 45);
    EXPECT_EQ(last_drawing_colour(), 9);
}

TEST_F(ScreenTest, PartlyOffScreenCircleDrawsItsOnScreenPixels) {
    // The ring spans x -3..9 and y 192..202. The screen keeps x 0..9 and y 192..199.
    draw_circle(3, 197, 6, 9);
    // The whole ring's picture, cut at x = 0 and y = 199.
    const std::string whole = radius_6;
    std::string expected;
    for (int row = 0; row < 11; ++row) {
        const int y = 197 - 5 + row;
        if (y > 199) break;
        // `row * 14` skips whole rows. `+ 3` drops the columns x = -3..-1, and 10 characters cover
        // x = 0..9.
        expected += whole.substr(row * 14 + 3, 10) + "\n";
    }
    EXPECT_EQ(picture(0, 192, 10, 8, ink), expected);
    EXPECT_EQ(last_drawing_colour(), 9);
}

TEST_F(ScreenTest, CircleWhollyOffScreenDrawsNothingAndKeepsTheLastColour) {
    // Colour 3 beforehand: a circle that sets no pixel must leave it unchanged.
    plot_point(1, 1, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double cx, cy, r;
    };
    // Cases: rings one pixel past each edge (for example, centre -7 with radius 6 puts the right
    // edge at x = -1), far or NaN centres, NaN and infinite radii, and rings too large to reach
    // the screen.
    const Case cases[] = {{-7, 100, 6},    {326, 100, 6},   {160, -6, 6},    {160, 206, 6},
                          {-1e30, 5, 40},  {nan, 50, 6},    {160, 100, nan}, {160, 100, 1e30},
                          {160, 100, 1e6}, {0, 0, INFINITY}};
    for (const auto& c : cases) {
        draw_circle(c.cx, c.cy, c.r, 9);
        EXPECT_EQ(last_drawing_colour(), 3) << c.cx << "," << c.cy << " r " << c.r;
        // The cursor still moves to the centre. NaN is skipped because it compares unequal to
        // itself.
        if (!std::isnan(c.cx)) {
            EXPECT_EQ(graphics_cursor_x(), static_cast<float>(c.cx));
        }
    }
    EXPECT_EQ(screen_testing::count_pixels(9), 0);
    EXPECT_TRUE(backend.error_boxes.empty());
}

// Just inside the edges, the ring's extreme pixels land on the screen.
TEST_F(ScreenTest, CircleTouchingTheEdgeFromOutsideSetsTheLastColour) {
    plot_point(1, 1, 3);
    // The right edge lands on x = 0. From the radius_6 picture, its column-12 '#' are rows 4..6,
    // so y 99..101.
    draw_circle(-6, 100, 6, 9);
    EXPECT_EQ(screen_testing::count_pixels(9), 3);  // the ring's right edge only
    for (int y = 99; y <= 101; ++y) EXPECT_EQ(pixel(0, y), 9) << y;
    EXPECT_EQ(last_drawing_colour(), 9);
}

// A huge ring whose edge crosses the screen: only the visible arc is
// stepped, and it is drawn without gaps.
TEST_F(ScreenTest, HugeCircleDrawsItsVisibleArc) {
    // Uses the same 5/6 flattening: 3e6·5/6 = 2500000, so a centre at 100 − 2500000 puts the
    // bottom on row 100.
    const double r = 3e6;
    const double ry = std::trunc(r * 5 / 6 + 0.5);
    draw_circle(160, 100 - ry, r, 9);  // bottom of the ring on row 100
    // At least one pixel in every column means the arc has no gaps across the screen's width.
    for (int x = 0; x < screen_width; ++x) {
        int in_column = 0;
        for (int y = 0; y < screen_height; ++y) in_column += pixel(x, y) == 9;
        ASSERT_GE(in_column, 1) << "gap at x " << x;
    }
    EXPECT_EQ(pixel(160, 100), 9);
    const Box b = ink_box(9);
    // At this radius, the arc across the screen stays within rows 99..100.
    EXPECT_EQ(b.y1, 100);
    EXPECT_GE(b.y0, 99);
    EXPECT_EQ(last_drawing_colour(), 9);

    // Rings far beyond whole-number range: bounded work, no crash.
    draw_circle(1e30, 100, 1e30, 12);
    draw_circle(-1e18, -1e18, 3e18, 12);
    draw_circle(1e300, 1e300, 1e300, 12);
}

// ---- Pen paths ---------------------------------------------------------------

struct PenCase {
    // `lines` are drawn with draw_line to make the reference screen, and `end_x`/`end_y` are where
    // the cursor must stop.
    const char* name;
    double x, y;  // start point, set with plot_point
    const char* path;
    std::vector<Line> lines;  // what the path must draw
    double end_x, end_y;
};

// clang-format off
const std::vector<PenCase> pen_cases = {
    {"health drop", 50, 60, "d5u3l2r5", {{50, 60, 50, 65}, {48, 62, 53, 62}}, 53, 62},
    {"house interior walls",
     100,
     100,
     "R10D50L10U50R10D10R100U10L100R100D50R10U50L10",
     {{100, 100, 110, 100}, {110, 100, 110, 150}, {110, 150, 100, 150}, {100, 150, 100, 100},
      {110, 100, 110, 110}, {110, 110, 210, 110}, {210, 110, 210, 100}, {210, 100, 110, 100},
      {210, 100, 210, 150}, {210, 150, 220, 150}, {220, 150, 220, 100}, {220, 100, 210, 100}},
     210,
     100},
    {"star, all diagonals",
     150,
     110,
     "D5H5F5E5G5L5R5F5H5G5E5L5",
     {{150, 115, 150, 110}, {150, 115, 145, 110}, {150, 115, 155, 110}, {150, 115, 145, 115},
      {150, 115, 155, 120}, {150, 115, 145, 120}, {150, 110, 150, 115}},
     145,
     115},
    {"blanks, semicolons and bare commands", 20, 20, " r ; D\t2;l3 u", {{20, 20, 21, 20},
     {21, 20, 21, 22}, {21, 22, 18, 22}, {18, 22, 18, 21}}, 18, 21},
    {"zero count draws the pen's pixel", 30, 30, "R0", {{30, 30, 30, 30}}, 30, 30},
    {"off the screen", 318, 5, "R10D3L10", {{318, 5, 328, 5}, {328, 5, 328, 8}, {328, 8, 318, 8}},
     318, 8},
};
// clang-format on

TEST_F(ScreenTest, PenPathsDrawTheirMovesAsLines) {
    // The reference is built from plain lines first, then the path is drawn from plot_point, and
    // the two whole screens must match. For example, "health drop" goes
    // (50,60)→(50,65)→(50,62)→(48,62)→(53,62).
    for (const auto& c : pen_cases) {
        set_screen_mode();
        for (const auto& l : c.lines) draw_line(l.x1, l.y1, l.x2, l.y2, 9);
        const Pixels expected = screen_pixels();
        set_screen_mode();
        plot_point(c.x, c.y, 9);
        draw_pen_path(c.path);
        EXPECT_TRUE(screen_pixels() == expected) << c.name;
        EXPECT_EQ(graphics_cursor_x(), c.end_x) << c.name;
        EXPECT_EQ(graphics_cursor_y(), c.end_y) << c.name;
        EXPECT_EQ(last_drawing_colour(), 9) << c.name;
    }
    EXPECT_TRUE(backend.error_boxes.empty());
}

TEST_F(ScreenTest, HealthDropPictureFromThePenPath) {
    // The same "health drop" path, started at (3,1) so that it fits an 8 by 8 picture.
    plot_point(3, 1, 9);
    draw_pen_path("d5u3l2r5");
    EXPECT_EQ(picture(0, 0, 8, 8, ink),
              "........\n"
              "...#....\n"
              "...#....\n"
              ".######.\n"
              "...#....\n"
              "...#....\n"
              "...#....\n"
              "........\n");
}

TEST_F(ScreenTest, PenPathWithAForeignCharacterIsIllegalFunctionCallAndDrawsNothing) {
    // Cases: an unknown letter, a comma, M, a negative count, a count before its letter, and a
    // newline. "R5X3" is expected to draw nothing at all, not even R5.
    for (const char* path : {"R5X3", "D5,2", "M10,10", "R-5", "5R", "U5\n"}) {
        set_screen_mode();
        backend.error_boxes.clear();
        plot_point(50, 50, 9);
        draw_pen_path(path);
        ASSERT_EQ(backend.error_boxes.size(), 1u) << path;
        EXPECT_EQ(backend.error_boxes[0].title.rfind("Unhandled Error #5", 0), 0u);
        EXPECT_NE(backend.error_boxes[0].text.find("Illegal function call"), std::string::npos);
        // Only the plot_point pixel is present, and the cursor has not moved.
        EXPECT_EQ(screen_testing::count_pixels(9), 1) << path;  // the point only
        EXPECT_EQ(graphics_cursor_x(), 50) << path;
        EXPECT_EQ(graphics_cursor_y(), 50) << path;
    }
}

TEST_F(ScreenTest, PenPathWithAHugeCountStaysCheap) {
    plot_point(10, 10, 9);
    // The 20-digit count is beyond 64-bit range. The line must still stop at the right edge, x
    // 10..319, and D5 then moves the cursor down to y 15.
    draw_pen_path("R99999999999999999999999D5");
    EXPECT_EQ(screen_testing::count_pixels(9), screen_width - 10);
    EXPECT_EQ(graphics_cursor_y(), 15);
}

}  // namespace
