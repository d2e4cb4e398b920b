// Page layout on a 10 x 3 grid: where pages end, where the cursor stands and
// what is drawn, with drawing on and off.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"

namespace {

// One text and the state expected after laying out a page of it. Cases run left to right, so
// column + cells_left is 10 in each; a full line stays at column 10 with 0 left until something
// more needs a cell.
struct LayoutCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    std::string text;
    Sint32 start;
    Sint32 limit; // -1: the text's length
    // A byte offset, not a character count: seven wide characters of 3 bytes and a space end at
    // 22.
    Sint32 page_end;
    // As grid_lines returns them: a space taken at the end of a line is trimmed here and shows
    // only in the cursor's column.
    std::vector<std::string> lines;
    int row, column, cells_left;
};

// Wide in the readable font: U+4E00 and the CJK block around it.
const std::string ONE = "\xE4\xB8\x80", TWO = "\xE4\xBA\x8C", THREE = "\xE4\xB8\x89",
                  FOUR = "\xE5\x9B\x9B", FIVE = "\xE4\xBA\x94", SIX = "\xE5\x85\xAD",
                  SEVEN = "\xE4\xB8\x83";
// Ten cells, exactly one line, in 15 bytes.
const std::string FIVE_WIDE = ONE + TWO + THREE + FOUR + FIVE;

// Wrapping cases worth comparing: a word of exactly 10 cells moves to its own line, but one of 12
// starts in the cells left after "ab ". A space is drawn only if a cell remains after it, so
// "12345678 x" fills one line while "123456789 x" takes two. In "x 1234567\x01" "8" the control
// counts towards the word's width, making 9 against 8 cells left, so the word wraps although it
// draws only 8; a tab in the same place does not count.
const std::vector<LayoutCase> &layout_cases() {
    // Page ends follow what was consumed. In "a\n\n\n\n\n\nb" the feeds at 1 and 2 reach the last
    // line, the one at 3 is refused but consumed, and the page ends at 4; the next case starts
    // there and skips the feeds at its top. A refused word is not consumed: "dddddd" starts at 21,
    // and so does the next page.
    static const std::vector<LayoutCase> cases = {
        {"empty_range", "abc", 1, 1, 1, {"", "", ""}, 0, 0, 10},
        {"empty_text", "", 0, -1, 0, {"", "", ""}, 0, 0, 10},
        {"word_wraps_to_next_line", "hello world", 0, -1, 11, {"hello", "world", ""}, 1, 5, 5},
        {"space_takes_ninth_cell", "12345678 x", 0, -1, 10, {"12345678 x", "", ""}, 0, 10, 0},
        {"space_with_one_cell_left", "123456789 x", 0, -1, 11, {"123456789", "x", ""}, 1, 1, 9},
        {"word_fills_line", "1234567890 x", 0, -1, 12, {"1234567890", "x", ""}, 1, 1, 9},
        {"line_wide_word_moves_to_own_line",
         "ab 1234567890",
         0,
         -1,
         13,
         {"ab", "1234567890", ""},
         1,
         10,
         0},
        {"wide_characters",
         FIVE_WIDE + " " + SIX + SEVEN,
         0,
         -1,
         22,
         {"\xE4\xB8\x80+\xE4\xBA\x8C+\xE4\xB8\x89+\xE5\x9B\x9B+\xE4\xBA\x94+",
          "\xE5\x85\xAD+\xE4\xB8\x83+", ""},
         1,
         4,
         6},
        {"line_feeds_at_top", "\n\n\nhello", 0, -1, 8, {"hello", "", ""}, 0, 5, 5},
        {"line_feed_refused_on_last_line", "a\n\n\n\n\n\nb", 0, -1, 4, {"a", "", ""}, 2, 0, 10},
        {"line_feeds_at_top_of_next_page", "a\n\n\n\n\n\nb", 4, -1, 8, {"b", "", ""}, 0, 1, 9},
        {"spaces_and_line_feed_at_top", "    \n  Chapter", 0, -1, 14, {"", "Chapter", ""}, 1, 7, 3},
        {"tab_and_cr_take_no_cells", "a\tb\rc d", 0, -1, 7, {"abc d", "", ""}, 0, 5, 5},
        {"tab_inside_word_fills_line", "x 1234\t5678", 0, -1, 11, {"x 12345678", "", ""}, 0, 10, 0},
        {"cr_before_line_feed_fills_line",
         "x 12345678\r\ny",
         0,
         -1,
         13,
         {"x 12345678", "y", ""},
         1,
         1,
         9},
        {"long_word_after_short_word",
         "ab cdefghijklmn",
         0,
         -1,
         15,
         {"ab cdefghi", "jklmn", ""},
         1,
         5,
         5},
        {"long_word_then_line_feed",
         "abcdefghijk\nxyz",
         0,
         -1,
         15,
         {"abcdefghij", "k", "xyz"},
         2,
         3,
         7},
        {"long_word_of_wide_characters",
         FIVE_WIDE + SIX,
         0,
         -1,
         18,
         {"\xE4\xB8\x80+\xE4\xBA\x8C+\xE4\xB8\x89+\xE5\x9B\x9B+\xE4\xBA\x94+", "\xE5\x85\xAD+", ""},
         1,
         2,
         8},
        {"page_fills_inside_long_word",
         "abcdefghijklmnopqrstuvwxyz0123456789",
         0,
         -1,
         30,
         {"abcdefghij", "klmnopqrst", "uvwxyz0123"},
         2,
         10,
         0},
        {"control_after_long_word_is_consumed",
         "aaaaaaaaaa bbbbbbbbbb cccccccccc\x01"
         "d",
         0,
         -1,
         33,
         {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"},
         2,
         10,
         0},
        {"form_feed_ends_page", "abc\fdef ghi", 0, -1, 4, {"abc", "", ""}, 0, 3, 7},
        {"form_feed_at_top", "\fabc", 0, -1, 4, {"abc", "", ""}, 0, 3, 7},
        {"no_break_space_at_end", "word\xC2\xA0", 0, -1, 4, {"word", "", ""}, 0, 4, 6},
        {"malformed_byte_at_end", "word \x80", 0, -1, 5, {"word", "", ""}, 0, 5, 5},
        {"control_character_is_counted",
         "x 1234567\x01"
         "8",
         0,
         -1,
         11,
         {"x", "12345678", ""},
         1,
         8,
         2},
        {"word_refused_before_separator",
         "aaaaaa bbbbbb cccccc dddddd x",
         0,
         -1,
         21,
         {"aaaaaa", "bbbbbb", "cccccc"},
         2,
         7,
         3},
        {"word_refused_at_end_of_text",
         "aaaaaa bbbbbb cccccc dddddd",
         0,
         -1,
         21,
         {"aaaaaa", "bbbbbb", "cccccc"},
         2,
         7,
         3},
        {"space_refused_on_last_line",
         "aaaa bbbb cccc dddd eeee ffff gggg",
         0,
         -1,
         30,
         {"aaaa bbbb", "cccc dddd", "eeee ffff"},
         2,
         9,
         1},
        {"limit_before_length", "hello world", 0, 8, 8, {"hello wo", "", ""}, 0, 8, 2},
        {"limit_beyond_length_is_the_length", "hello", 0, 1000, 5, {"hello", "", ""}, 0, 5, 5},
        {"dropped_characters_go_with_next_word",
         "\xEF\xBB\xBFgo\xE2\x80\x8B on",
         0,
         -1,
         11,
         {"go on", "", ""},
         0,
         5,
         5},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in LayoutCase's namespace;
// failures then show the case name instead of the struct's bytes.
void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

class LayoutPageExample : public ::testing::TestWithParam<LayoutCase> {
  protected:
    // If the assertion fails, the test body is skipped but TearDown still runs and releases the
    // display.
    void SetUp() override {
        grid = grid_open(readable_font().data(), 10, 3);
        ASSERT_NE(grid.ctx, nullptr);
    }
    void TearDown() override {
        grid_close(grid);
    }

    // Lays the case out with the given flags; returns the page end.
    Sint32 lay_out(const LayoutCase &c, Uint32 flags, bool with_end) {
        SDL_MemSpan span = span_over(c.text);
        // Set on every call, because one test draws and then measures on the same grid.
        grid.ctx->flags = flags;
        Sint32 start = c.start;
        Sint32 end = c.limit < 0 ? span.length : c.limit;
        // With a null end, layout_page gets no limit and has nowhere to report the page end.
        EXPECT_EQ(layout_page(grid.ctx, &span, &start, with_end ? &end : nullptr), 0);
        EXPECT_EQ(start, c.start) << "the start offset is never written";
        // The cursor is checked whatever the flags, so measuring has to leave it exactly where
        // drawing does.
        EXPECT_EQ(grid.ctx->row, c.row);
        EXPECT_EQ(grid.ctx->column, c.column);
        EXPECT_EQ(grid.ctx->cells_left, c.cells_left);
        return end;
    }

    Grid grid;
};

TEST_P(LayoutPageExample, DrawsPageAndReportsItsEnd) {
    const LayoutCase &c = GetParam();
    EXPECT_EQ(lay_out(c, CHARACTRON_DRAW, true), c.page_end);
    EXPECT_EQ(grid_lines(grid.ctx), c.lines);
}

TEST_P(LayoutPageExample, MeasuresTheSamePageWithoutDrawing) {
    const LayoutCase &c = GetParam();
    // Puts known pixels on the canvas first; the measuring pass must leave them alone, even though
    // each page starts by clearing the grid.
    lay_out(c, CHARACTRON_DRAW, true);
    std::vector<std::string> drawn = grid_lines(grid.ctx);
    EXPECT_EQ(lay_out(c, 0, true), c.page_end);
    EXPECT_EQ(grid_lines(grid.ctx), drawn) << "measuring touched the canvas";
}

TEST_P(LayoutPageExample, DrawsTheSamePageWithoutAnEnd) {
    const LayoutCase &c = GetParam();
    // Without an end the whole text is laid out, so a case such as "hello world" cut at 8 would
    // draw more than its expected lines. A limit past the text, such as 1000, still runs.
    if (c.limit >= 0 && c.limit < (Sint32)c.text.size())
        GTEST_SKIP() << "the case sets a limit before the end of the text";
    Sint32 untouched = lay_out(c, CHARACTRON_DRAW, false);
    // lay_out did not pass its end on, so it returns the value it began with.
    EXPECT_EQ(untouched, c.limit < 0 ? (Sint32)c.text.size() : c.limit);
    EXPECT_EQ(grid_lines(grid.ctx), c.lines);
}

INSTANTIATE_TEST_SUITE_P(TenByThree, LayoutPageExample, ::testing::ValuesIn(layout_cases()),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) {
                             // Names each test after its case rather than its index.
                             return std::string(info.param.name);
                         });

// The page is cleared first, whatever an earlier page left on the grid.
TEST(LayoutPage, StartsFromAClearedGrid) {
    Grid grid = grid_open(readable_font().data(), 10, 3);
    ASSERT_NE(grid.ctx, nullptr);
    std::string first = "aaaa bbbb cccc dddd eeee", second = "z";
    SDL_MemSpan span = span_over(first);
    Sint32 start = 0;
    // Leaves text on all three lines. The flags are not set here, so the test relies on
    // charactron_open leaving drawing on.
    layout_page(grid.ctx, &span, &start, nullptr);
    span = span_over(second);
    // start is still 0, as layout_page does not write it.
    layout_page(grid.ctx, &span, &start, nullptr);
    EXPECT_EQ(grid_lines(grid.ctx), (std::vector<std::string>{"z", "", ""}));
    EXPECT_EQ(grid.ctx->row, 0);
    EXPECT_EQ(grid.ctx->cells_left, 9);
    grid_close(grid);
}

// A space moves the cursor in the writing direction.
TEST(LayoutPage, SpaceStepsRightToLeft) {
    Grid grid = grid_open(readable_font().data(), 10, 3);
    ASSERT_NE(grid.ctx, nullptr);
    // Set before the layout, whose clearing of the grid then puts the cursor at the right edge.
    grid.ctx->direction = -1;
    std::string text = "ab cd";
    SDL_MemSpan span = span_over(text);
    Sint32 start = 0, end = span.length;
    layout_page(grid.ctx, &span, &start, &end);
    EXPECT_EQ(end, 5);
    // Five cells taken from column 9 downwards leave the cursor at column 4. Read from the left,
    // the line is five blanks and then the text reversed.
    EXPECT_EQ(grid.ctx->column, 4);
    EXPECT_EQ(grid.ctx->cells_left, 5);
    EXPECT_EQ(grid_lines(grid.ctx), (std::vector<std::string>{"     dc ba", "", ""}));
    grid_close(grid);
}

// layout_long_word on its own: the caller's offset follows the characters drawn.
TEST(LayoutLongWord, AdvancesPastEachCharacterDrawn) {
    Grid grid = grid_open(readable_font().data(), 10, 2);
    ASSERT_NE(grid.ctx, nullptr);
    std::string text = "abcdefghijklmnopqrstuvwxyz";
    Uint32 pos = 0;
    // Twelve characters fill the first line and take two cells of the second, leaving 8.
    EXPECT_EQ(layout_long_word(grid.ctx, (const Uint8 *)text.data(), &pos, 12), 12);
    EXPECT_EQ(pos, 12u);
    EXPECT_EQ(grid.ctx->row, 1);
    EXPECT_EQ(grid.ctx->cells_left, 8);

    charactron_clear(grid.ctx);
    pos = 0;
    // -1 says the grid ran out. The offset then stands at the first character not drawn, "u" at
    // 20, where a next page would go on.
    EXPECT_EQ(layout_long_word(grid.ctx, (const Uint8 *)text.data(), &pos, 26), -1);
    EXPECT_EQ(pos, 20u) << "the page holds 20 cells";
    EXPECT_EQ(grid_lines(grid.ctx), (std::vector<std::string>{"abcdefghij", "klmnopqrst"}));

    // Controls take no cell, and the offset does not move for them alone.
    std::string tail = "ab\t\r";
    // layout_long_word continues from the current cursor, so each run needs a cleared grid and its
    // own offset.
    charactron_clear(grid.ctx);
    pos = 0;
    EXPECT_EQ(layout_long_word(grid.ctx, (const Uint8 *)tail.data(), &pos, 4), 2);
    EXPECT_EQ(pos, 2u);
    grid_close(grid);
}

// A wide character does not fit a one-column line at all.
TEST(LayoutLongWord, WideCharacterOnOneColumnGrid) {
    Grid grid = grid_open(readable_font().data(), 1, 3);
    ASSERT_NE(grid.ctx, nullptr);
    std::string text = "a" + ONE;
    Uint32 pos = 0;
    // "a" takes the only cell of row 0. The wide character moves to row 1, finds one cell again
    // and gives up there, without trying row 2, and the offset stays at its first byte.
    EXPECT_EQ(layout_long_word(grid.ctx, (const Uint8 *)text.data(), &pos, 4), -1);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(grid.ctx->row, 1);
    grid_close(grid);
}

} // namespace
