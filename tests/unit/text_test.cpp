/*
 * Tests text output in screen mode: glyphs drawn as opaque 8 x 8 cells, the 40-column line with
 * its pending new line, the wrap check before an item, clamping of the text cursor and scrolling
 * of the print area. Cells are read back as ASCII pictures and the cursor as row, column and the
 * pending flag.
 */
#include <string>

#include "screen_fixture.h"

using namespace platform;
using screen_testing::picture;
using screen_testing::ScreenTest;

namespace {

// The 8 x 8 cell at (row, column), '#' for ink colour 14, '.' for paper 1.
std::string cell_picture(int row, int column) {
    // Rows and columns start at 1; row 2, column 1 is the cell at pixel 0,8.
    return picture(8 * (column - 1), 8 * (row - 1), 8, 8, {{14, '#'}, {1, '.'}});
}

// A copy of the text cursor, for comparing after a call that should change nothing.
struct Cursor {
    int row, column;
    bool pending;
};

Cursor cursor() { return {text_row(), text_column(), text_newline_pending()}; }

void expect_cursor(int row, int column, bool pending) {
    EXPECT_EQ(text_row(), row);
    EXPECT_EQ(text_column(), column);
    EXPECT_EQ(text_newline_pending(), pending);
}

TEST_F(ScreenTest, GlyphsAreTheFontsDrawnOpaque) {
    set_colour(14, 1);
    // Pixel 9 at 3,3 must be overwritten by the A cell, which shows that paper is drawn too.
    plot_point(3, 3, 9);  // covered by the first cell
    print_string("Ay|", 0);
    EXPECT_EQ(cell_picture(1, 1),
              "..##....\n"
              ".####...\n"
              "##..##..\n"
              "##..##..\n"
              "######..\n"
              "##..##..\n"
              "##..##..\n"
              "........\n");
    EXPECT_EQ(cell_picture(1, 2),
              "........\n"
              "........\n"
              "##..##..\n"
              "##..##..\n"
              "##..##..\n"
              ".#####..\n"
              "....##..\n"
              "#####...\n");
    EXPECT_EQ(cell_picture(1, 3),  // the broken bar
              "...##...\n"
              "...##...\n"
              "...##...\n"
              "........\n"
              "...##...\n"
              "...##...\n"
              "...##...\n"
              "........\n");
    print_string(" ", 0);  // a blank is a cell of background
    EXPECT_EQ(cell_picture(1, 4), std::string(8, '.') + "\n" + std::string(8, '.') + "\n" +
                                      std::string(8, '.') + "\n" + std::string(8, '.') + "\n" +
                                      std::string(8, '.') + "\n" + std::string(8, '.') + "\n" +
                                      std::string(8, '.') + "\n" + std::string(8, '.') + "\n");
    // Nothing outside the four cells changed.
    EXPECT_EQ(screen_testing::count_pixels(14) + screen_testing::count_pixels(1), 4 * 64);
    expect_cursor(1, 5, false);
}

TEST_F(ScreenTest, ItemEndingInColumnFortyThenLineEndGivesOneNewLine) {
    // Forty characters end in column 40 with a new line pending; the line end uses that pending
    // line instead of adding a second.
    print_string(std::string(39, 'x') + "y", 0);
    expect_cursor(1, 40, true);
    print_string("", 1);
    expect_cursor(2, 1, false);
    print_string("z", 1);
    expect_cursor(3, 1, false);
}

TEST_F(ScreenTest, PendingNewLineIsTakenByTheNextNonEmptyItem) {
    set_colour(14, 1);
    print_string(std::string(40, 'x'), 0);
    // An empty item does not take the pending new line, and neither does the wrap check; the first
    // drawn character does, landing in row 2 column 1.
    print_string("", 0);  // an empty item leaves it pending
    expect_cursor(1, 40, true);
    print_wrap_check("A");  // no second new line
    expect_cursor(1, 40, true);
    print_string("A", 0);
    expect_cursor(2, 2, false);
    EXPECT_EQ(cell_picture(2, 1).substr(0, 9), "..##....\n");
}

TEST_F(ScreenTest, PassingColumnFortyInsideAnItemStartsTheNewLineAtOnce) {
    set_colour(14, 1);
    // The 41st character starts row 2 at once, so after A and a bar the cursor is at 2,3 with
    // nothing pending.
    print_string(std::string(40, '|') + "A|", 0);
    expect_cursor(2, 3, false);
    EXPECT_EQ(cell_picture(2, 1).substr(0, 9), "..##....\n");   // the A
    EXPECT_EQ(cell_picture(1, 40).substr(0, 9), "...##...\n");  // a bar
    print_string(std::string(80, '|'), 0);                      // from column 3: 38 + 40 + 2
    expect_cursor(4, 3, false);
}

TEST_F(ScreenTest, WrapCheckStartsANewLineOnlyWhenTheItemWouldNotFit) {
    struct Case {
        int column;
        int length;
        bool pending;
        bool new_line;
    };
    // A new line comes only when column + length - 1 passes 40: from 35, length 6 ends in 40 and
    // fits, length 7 ends in 41 and wraps. Column 1, empty items and a pending new line never
    // wrap.
    const Case cases[] = {
        {35, 6, false, false},  // ends in column 40 exactly
        {35, 7, false, true},  {40, 1, false, false},
        {40, 2, false, true},  {1, 60, false, false},  // never from column 1
        {2, 40, false, true},  {30, 0, false, false},  // an empty item never moves
        {40, 0, false, false}, {40, 5, true, false},   // a pending new line comes from print_string
    };
    for (const auto& c : cases) {
        set_screen_mode();
        // Row 3 column 1, then column - 1 characters bring the cursor to the case's column; a wrap
        // goes to 4,1.
        set_text_cursor(3, 1);
        if (c.pending)
            print_string(std::string(40, 'x'), 0);
        else
            print_string(std::string(c.column - 1, 'x'), 0);
        const Cursor before = cursor();
        print_wrap_check(std::string(c.length, 'y'));
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", length " << c.length
                                        << (c.pending ? ", pending" : ""));
        if (c.new_line) {
            expect_cursor(4, 1, false);
        } else {
            expect_cursor(before.row, before.column, before.pending);
        }
    }
}

TEST_F(ScreenTest, LineEndWithoutPendingStartsANewLine) {
    // With nothing pending each line end moves down one row: two from row 1 reach row 3, and "ab"
    // with a line end reaches row 4.
    print_string("", 1);
    print_string("", 1);
    expect_cursor(3, 1, false);
    print_string("ab", 0);
    print_string("", 1);
    expect_cursor(4, 1, false);
}

TEST_F(ScreenTest, SetTextCursorMovesClearsPendingAndStaysOnTheGrid) {
    print_string(std::string(40, 'x'), 0);
    set_text_cursor(12, 1);
    expect_cursor(12, 1, false);
    print_string("a", 0);
    expect_cursor(12, 2, false);
    // Rows clamp into 1 to 25 and columns into 1 to 40: 0 gives 1, 99 gives 40, 80 gives 25, -4
    // gives 1.
    set_text_cursor(0, 99);
    expect_cursor(1, 40, false);
    set_text_cursor(80, -4);
    expect_cursor(25, 1, false);
}

// Past row 24 the print area moves up one text row; row 25 stays.
TEST_F(ScreenTest, NewLinePastRowTwentyFourScrollsThePrintAreaOnly) {
    // Each row gets its own ink and paper so that a shifted row can be told apart pixel by pixel.
    for (int row = 1; row <= 25; ++row) {
        set_colour(row, 100 + row);
        set_text_cursor(row, 1);
        print_string(std::string(40, static_cast<char>('A' + row)), 0);
    }
    const Pixels before = screen_pixels();
    set_colour(15, 4);
    set_text_cursor(24, 7);
    print_string("", 1);
    expect_cursor(24, 1, false);
    const Pixels& after = screen_pixels();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int at = y * 320 + x;
            // Rows 2 to 24 move up 8 pixels, the new row 24 (y 184 to 191) is the current paper 4,
            // and row 25 (y 192 onward) is untouched.
            if (y < 184)
                ASSERT_EQ(after[at], before[at + 8 * 320]) << x << "," << y;
            else if (y < 192)
                ASSERT_EQ(after[at], 4) << x << "," << y;
            else
                ASSERT_EQ(after[at], before[at]) << x << "," << y;
        }

    // Printing on past the last column of row 24 scrolls again.
    print_string(std::string(41, 'q'), 0);
    // Forty q fill row 24 and the 41st scrolls, landing in column 1 of the new row 24.
    expect_cursor(24, 2, false);
    EXPECT_EQ(pixel(0, 191 - 8), after[191 * 320]);  // the 40 q moved up a row
}

}  // namespace
