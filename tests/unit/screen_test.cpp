/*
 * Exercises screen mode through the public platform calls: the default palette, what
 * set_screen_mode and clear_screen reset, how colour arguments are rounded and range-checked, and
 * what pixel reads off the screen. Most tests run on ScreenTest's fresh runtime, and the
 * HeadlessBackend collects error boxes so that failed calls can be counted instead of stopping the
 * test.
 */
#include <cmath>
#include <limits>

#include "screen_fixture.h"

using namespace platform;
using screen_testing::ScreenTest;

// Spot-checks palette entries against fixed RGB triples; the index goes into each failure message
// so a wrong entry can be named.
TEST(Palette, DefaultVgaColours) {
    struct Case {
        int index;
        int r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0},      {2, 0, 170, 0},     {4, 170, 0, 0},      {5, 170, 0, 170},
        {6, 170, 85, 0},   {7, 170, 170, 170}, {8, 85, 85, 85},     {10, 85, 255, 85},
        {12, 255, 85, 85}, {13, 255, 85, 255}, {14, 255, 255, 85},  {15, 255, 255, 255},
        {16, 0, 0, 0},     {23, 97, 97, 97},   {31, 255, 255, 255}, {32, 0, 0, 255},
        {40, 255, 0, 0},   {43, 255, 190, 0},  {104, 0, 0, 113},    {186, 65, 32, 0},
        {247, 45, 49, 65}, {248, 0, 0, 0},     {255, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Rgb rgb = palette()[c.index];
        EXPECT_EQ(rgb.r, c.r) << "entry " << c.index;
        EXPECT_EQ(rgb.g, c.g) << "entry " << c.index;
        EXPECT_EQ(rgb.b, c.b) << "entry " << c.index;
    }
}

// Drawing, a colour change and printing come first, so the second set_screen_mode has to undo each
// one: every pixel 0, ink 15 on paper 0, the text cursor at 1,1 with nothing pending, and the
// graphics cursor at 160,100.
TEST_F(ScreenTest, ScreenModeStartsBlankWithDefaults) {
    plot_point(5, 5, 9);
    set_colour(3, 7);
    print_string("abc", 0);
    set_screen_mode();
    EXPECT_EQ(screen_testing::count_pixels(0), screen_width * screen_height);
    EXPECT_EQ(foreground_colour(), 15);
    EXPECT_EQ(background_colour(), 0);
    EXPECT_EQ(last_drawing_colour(), 15);
    EXPECT_EQ(text_row(), 1);
    EXPECT_EQ(text_column(), 1);
    EXPECT_FALSE(text_newline_pending());
    EXPECT_EQ(graphics_cursor_x(), 160);
    EXPECT_EQ(graphics_cursor_y(), 100);
}

TEST_F(ScreenTest, ClearScreenFillsBackgroundAndHomesBothCursors) {
    set_colour(15, 4);
    plot_point(10, 20, 9);
    print_string("ab", 1);
    // Forty characters fill the row and leave a new line pending, which clear_screen must then
    // drop.
    print_string(std::string(40, 'x'), 0);
    ASSERT_TRUE(text_newline_pending());
    clear_screen();
    EXPECT_EQ(screen_testing::count_pixels(4), screen_width * screen_height);
    EXPECT_EQ(text_row(), 1);
    EXPECT_EQ(text_column(), 1);
    EXPECT_FALSE(text_newline_pending());
    EXPECT_EQ(graphics_cursor_x(), 160);
    EXPECT_EQ(graphics_cursor_y(), 100);
    EXPECT_EQ(last_drawing_colour(), 9);  // clearing draws nothing
}

// Halves round to the even neighbour: 4.5 gives 4, 2.5 gives 2, 5.5 gives 6. -0.5 rounds to 0 and
// 255.4 to 255, so both stay legal. The one-argument form leaves the background as it was.
TEST_F(ScreenTest, SetColourRoundsHalvesToEvenAndSetsOnlyWhatIsPassed) {
    plot_point(0, 0, 9);
    set_colour(4.5, 2.5);
    EXPECT_EQ(foreground_colour(), 4);
    EXPECT_EQ(background_colour(), 2);
    set_colour(5.5);
    EXPECT_EQ(foreground_colour(), 6);
    EXPECT_EQ(background_colour(), 2);
    set_colour(-0.5, 255.4);
    EXPECT_EQ(foreground_colour(), 0);
    EXPECT_EQ(background_colour(), 255);
    EXPECT_EQ(last_drawing_colour(), 9);
    EXPECT_TRUE(backend.error_boxes.empty());
}

// After rounding, only 0 to 255 is legal: 255.5 becomes 256 and -0.6 becomes -1, and both fail, as
// do huge, NaN and infinite values. Each of the six calls must raise exactly one error #5 and
// leave colours, cursors and pixels at their defaults.
TEST_F(ScreenTest, ColourOutsideTheRangeIsIllegalFunctionCallAndChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[] = {256, 255.5, -1, -0.6, 1e30, nan, -INFINITY};
    for (const double colour : bad) {
        // A fresh screen and an empty error list for each value, so counts and checks don't carry
        // over.
        set_screen_mode();
        backend.error_boxes.clear();
        set_colour(colour);
        set_colour(colour, 3);
        set_colour(3, colour);
        plot_point(10, 10, colour);
        draw_line(0, 0, 5, 5, colour);
        draw_circle(50, 50, 6, colour);
        SCOPED_TRACE(colour);
        ASSERT_EQ(backend.error_boxes.size(), 6u);
        for (const auto& box : backend.error_boxes) {
            // rfind at position 0 tests that the title begins with the error number.
            EXPECT_EQ(box.title.rfind("Unhandled Error #5", 0), 0u) << box.title;
            EXPECT_NE(box.text.find("Illegal function call"), std::string::npos) << box.text;
        }
        EXPECT_EQ(foreground_colour(), 15);
        EXPECT_EQ(background_colour(), 0);
        EXPECT_EQ(last_drawing_colour(), 15);
        EXPECT_EQ(graphics_cursor_x(), 160);
        EXPECT_EQ(graphics_cursor_y(), 100);
        EXPECT_EQ(screen_testing::count_pixels(0), screen_width * screen_height);
    }
}

// Inside 320 x 200 every pixel reads the paper colour 7, and one step past any edge reads 0, even
// though 0 is not the paper here.
TEST_F(ScreenTest, PixelOffTheScreenReadsZero) {
    set_colour(15, 7);
    clear_screen();
    EXPECT_EQ(pixel(0, 0), 7);
    EXPECT_EQ(pixel(319, 199), 7);
    EXPECT_EQ(pixel(-1, 0), 0);
    EXPECT_EQ(pixel(320, 5), 0);
    EXPECT_EQ(pixel(5, 200), 0);
    EXPECT_EQ(pixel(5, -1), 0);
}
