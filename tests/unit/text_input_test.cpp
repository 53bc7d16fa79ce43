/*
 * Tests read_text_line by typing keys through a backend whose sleeps feed batches of key entries
 * into the key ring. Each test compares the returned line, the final text cursor and the screen
 * with what printing the accepted text would give, so erased characters and the cursor block must
 * leave no trace.
 */
#include <functional>
#include <string>
#include <vector>

#include "screen_fixture.h"

using namespace platform;

namespace {

// Every character becomes a character entry, control characters such as '\r' and '\b' included.
std::vector<KeyEntry> keys(std::string_view typed) {
    std::vector<KeyEntry> out;
    for (char c : typed) out.push_back(KeyEntry::character(c));
    return out;
}

// Types one batch of keys at each 10 ms wait of read_text_line, and lets the
// test look at the screen while the line waits.
class TypingBackend : public HeadlessBackend {
public:
    // batches[n] is pushed at the n-th sleep; sleeps past the end push nothing.
    std::vector<std::vector<KeyEntry>> batches;
    std::function<void(int wait)> on_wait;
    int waits = 0;

    void sleep_ms(int ms) override {
        HeadlessBackend::sleep_ms(ms);
        // on_wait runs before this wait's batch is pushed, so at wait 0 it sees the screen before
        // any key.
        if (on_wait) on_wait(waits);
        if (waits < static_cast<int>(batches.size()))
            for (const auto& k : batches[waits]) key_ring().push(k);
        // Setting stop ends the wait with ProgramEnd, as the window-closing test shows.
        if (++waits > 1000) stop = true;  // a line that never ends fails the test
    }
};

class LineInputTest : public ::testing::Test {
protected:
    TypingBackend backend;
    void SetUp() override {
        start(backend);
        set_screen_mode();
        // Ink 14 on paper 1 and a cleared screen, which printed() reproduces for the comparison.
        set_colour(14, 1);
        clear_screen();
    }

    // The screen that printing the text as one item and a line end gives,
    // from a cleared screen. Replaces the screen: copy it first.
    static Pixels printed(int row, int column, const std::string& text) {
        clear_screen();
        set_text_cursor(row, column);
        print_string(text, 0);
        // An empty item with a line end moves to the next line the way Enter does, so both screens
        // end alike.
        print_string("", 1);
        return screen_pixels();
    }
};

TEST_F(LineInputTest, EditingKeys) {
    // Tab pads the line text to the next multiple of 8 characters, a full 8 when it already stands
    // on one: "ab" gets 6 spaces, and after 16 characters another 8.
    struct Case {
        const char* name;
        std::vector<std::vector<KeyEntry>> batches;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"plain", {keys("Hi there"), keys("\r")}, "Hi there"},
        {"backspace takes back", {keys("abc\b\bd"), keys("\r")}, "ad"},
        {"backspace on nothing", {keys("\b\bx\b\by\r")}, "y"},
        {"tab to the next multiple of 8", {keys("ab\tc\r")}, "ab      c"},
        {"tab at a multiple of 8", {keys("\t12345678"), keys("\tz\r")},
         "        12345678        z"},
        {"characters that add nothing", {keys("a\x07\x0a\x0b\x0c\x1c\x1d\x1e\x1f" "b\r")}, "ab"},
        {"other control characters are added", {keys("a\x1b\x01\r")}, "a\x1b\x01"},
        {"extended and empty entries are ignored",
         {{KeyEntry::character('a'), KeyEntry::extended(72), KeyEntry{}, KeyEntry::character('b'),
           KeyEntry::extended(13), KeyEntry::character('\r')}},
         "ab"},
        {"empty line", {{}, {}, keys("\r")}, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        // SetUp is re-run per case for a cleared screen and cursor; waits is reset so the first
        // batch comes at the first sleep.
        SetUp();
        backend.waits = 0;
        backend.batches = c.batches;
        print_string("? ", 0);
        // The line starts non-empty so each case also shows that the typed text replaces it.
        std::string line = "old";
        read_text_line(line);
        EXPECT_EQ(line, c.expected) << c.name;
        EXPECT_EQ(text_row(), 2) << c.name;
        EXPECT_EQ(text_column(), 1) << c.name;
        const Pixels got = screen_pixels();
        EXPECT_TRUE(got == printed(1, 1, "? " + c.expected)) << c.name;
    }
}

// Keys queued before the call are read without a single sleep, and the four of "next" after the
// Enter stay in the ring.
TEST_F(LineInputTest, KeysAlreadyWaitingCountAsTypedAndKeysAfterEnterStay) {
    for (const auto& k : keys("ok\rnext")) key_ring().push(k);
    std::string line;
    read_text_line(line);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(backend.waits, 0);
    EXPECT_EQ(key_ring().size(), 4);
}

TEST_F(LineInputTest, CursorIsTheCellXoredWithTheForeground) {
    print_string("AB", 0);
    // Moving back to 1,1 puts the line over the printed A, so the typed x replaces it and the
    // screen ends as "xB".
    set_text_cursor(1, 1);  // the cursor block over the printed A
    const Pixels before = screen_pixels();
    std::vector<Pixels> seen;
    backend.on_wait = [&](int) { seen.push_back(screen_pixels()); };
    backend.batches = {{}, keys("x"), keys("\r")};
    std::string line;
    read_text_line(line);
    // seen[0] is taken before any key, seen[1] after the empty batch, seen[2] after the x.
    ASSERT_GE(seen.size(), 3u);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int at = y * 320 + x;
            const bool in_cell = x < 8 && y < 8;
            ASSERT_EQ(seen[0][at], in_cell ? before[at] ^ 14 : before[at]) << x << "," << y;
        }
    // At the end the block is gone and the screen was presented.
    const Pixels got = screen_pixels();
    EXPECT_TRUE(backend.last_presented == got);
    const Pixels x_typed = printed(1, 1, "xB");
    EXPECT_TRUE(got == x_typed);
    // After "x" the block stands on the B: x's cell is drawn plainly.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const int at = y * 320 + x;
            ASSERT_EQ(seen[2][at], x < 8 ? x_typed[at] : x_typed[at] ^ 14) << x << "," << y;
        }
}

// From column 38, "abc" fills columns 38 to 40 and "d" goes to row 2; two backspaces take d and c,
// crossing back onto row 1, and x lands in column 40.
TEST_F(LineInputTest, BackspaceStepsBackOverTheLineWrap) {
    set_text_cursor(1, 38);
    backend.batches = {keys("abcd"), keys("\b\b"), keys("x\r")};
    std::string line;
    read_text_line(line);
    EXPECT_EQ(line, "abx");
    EXPECT_EQ(text_row(), 2);
    EXPECT_EQ(text_column(), 1);
    const Pixels got = screen_pixels();
    EXPECT_TRUE(got == printed(1, 38, "abx"));
}

// Fifty characters from row 24: the 41st scrolls the print area and lands in row 24 column 1, and
// the Enter scrolls again, so the cursor ends on row 24. Batches of 15 put the wrap inside a
// batch.
TEST_F(LineInputTest, LongLineOnTheLastRowScrolls) {
    set_text_cursor(24, 1);
    const std::string typed(50, 'w');
    backend.batches = {keys(typed.substr(0, 15)), keys(typed.substr(15, 15)),
                       keys(typed.substr(30, 15)), keys(typed.substr(45) + "\r")};
    std::string line;
    read_text_line(line);
    EXPECT_EQ(line, typed);
    EXPECT_EQ(text_row(), 24);
    EXPECT_EQ(text_column(), 1);
    const Pixels got = screen_pixels();
    EXPECT_TRUE(got == printed(24, 1, typed));
}

TEST_F(LineInputTest, ClosingTheWindowEndsTheWait) {
    backend.batches = {keys("abc")};
    backend.on_wait = [&](int wait) {
        // Stop is set at the fourth sleep, long before the 1000-sleep fallback, so waits stays
        // below 10.
        if (wait == 3) backend.stop = true;
    };
    std::string line;
    EXPECT_THROW(read_text_line(line), ProgramEnd);
    EXPECT_LT(backend.waits, 10);
}

}  // namespace
