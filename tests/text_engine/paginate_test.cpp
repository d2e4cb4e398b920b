// Pagination on a 10 x 2 grid: page tables, the books that yield none, and
// the flags word put back as it was.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"

namespace {

struct PaginateCase {
    const char *name;
    std::string text;
    std::vector<Sint32> starts; // empty: no table
};

// Element 0 is the count and the starts follow: {2, 0, 16} gives {0, 16}. The table must not be
// null.
std::vector<Sint32> table_starts(const Sint32 *table) {
    return std::vector<Sint32>(table + 1, table + 1 + table[0]);
}

// In two_pages "hello world" needs 11 columns, so "hello" and "world foo" fill the two rows and
// the next page starts at "bar", byte 16. In line_feeds_fill_pages the first two line feeds use up
// both rows, so the third one, at byte 3, opens the second page.
const std::vector<PaginateCase> &paginate_cases() {
    static const std::vector<PaginateCase> cases = {
        {"one_word", "word", {0}},
        {"two_pages", "hello world foo bar baz qux", {0, 16}},
        {"form_feeds", "a\fb\fc", {0, 2, 4}},
        {"form_feed_at_end", "a\fb\f", {0, 2}},
        {"no_break_space_at_end", "word\xC2\xA0", {0}},
        {"malformed_byte_at_end", "word \x80", {0}},
        {"cut_sequence_at_end", "word\n\xE2\x82", {0}},
        {"line_feeds_fill_pages", "a\n\n\nb", {0, 3}},
        {"only_byte_order_mark", "\xEF\xBB\xBF", {}},
        {"only_dropped_characters", "\xC2\xA0\xE2\x80\x8B\xE2\x80\x8D\xEF\xBB\xBF", {}},
        {"only_malformed_bytes", "\x80\xBF\xF8\xFF\xC3", {}},
        {"empty", "", {}},
        {"only_separators_is_a_page", "  \n\f ", {0}},
    };
    return cases;
}

// GoogleTest finds this by the argument's type and prints the name in place of the raw bytes of
// the text.
void PrintTo(const PaginateCase &c, std::ostream *os) {
    *os << c.name;
}

class PaginateExample : public ::testing::TestWithParam<PaginateCase> {
  protected:
    void SetUp() override {
        grid = grid_open(readable_font().data(), 10, 2);
        ASSERT_NE(grid.ctx, nullptr);
    }
    void TearDown() override {
        grid_close(grid);
    }
    Grid grid;
};

TEST_P(PaginateExample, BuildsPageTable) {
    const PaginateCase &c = GetParam();
    SDL_MemSpan span = span_over(c.text);
    Sint32 *table = paginate(grid.ctx, &span);
    if (c.starts.empty()) {
        EXPECT_EQ(table, nullptr);
    } else {
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table_starts(table), c.starts);
    }
    // For the cases without a table this frees null, which does nothing.
    free(table);
}

INSTANTIATE_TEST_SUITE_P(TenByTwo, PaginateExample, ::testing::ValuesIn(paginate_cases()),
                         [](const ::testing::TestParamInfo<PaginateCase> &info) {
                             return std::string(info.param.name);
                         });

// The parameter is the flags word that is in place before paginate runs.
class PaginateFlags : public ::testing::TestWithParam<Uint32> {};

// The whole word comes back, and nothing is painted meanwhile.
TEST_P(PaginateFlags, RestoredAndNothingPainted) {
    Grid grid = grid_open(readable_font().data(), 10, 2);
    ASSERT_NE(grid.ctx, nullptr);
    std::string shown = "shown";
    SDL_MemSpan span = span_over(shown);
    Sint32 start = 0;
    // Drawing is on for this one page, which puts "shown" on the grid. If paginate painted
    // anything later, these rows would change.
    grid.ctx->flags = CHARACTRON_DRAW;
    layout_page(grid.ctx, &span, &start, nullptr);

    // The first text yields a table and the other two yield none, so the flags are checked on both
    // outcomes.
    for (const std::string text : {"hello world foo bar baz qux", "\xEF\xBB\xBF", ""}) {
        SCOPED_TRACE(text);
        grid.ctx->flags = GetParam();
        span = span_over(text);
        free(paginate(grid.ctx, &span));
        EXPECT_EQ(grid.ctx->flags, GetParam());
        EXPECT_EQ(grid_lines(grid.ctx), (std::vector<std::string>{"shown", ""}));
    }
    grid_close(grid);
}

// Drawing on and off, each also with other bits set, so that putting back the drawing bit alone
// would not pass.
INSTANTIATE_TEST_SUITE_P(Words, PaginateFlags,
                         ::testing::Values(CHARACTRON_DRAW, 0u, CHARACTRON_DRAW | 0x5u, 0x0100u));

// Enough pages for the table to grow several times.
TEST(Paginate, ManyPages) {
    Grid grid = grid_open(readable_font().data(), 10, 2);
    ASSERT_NE(grid.ctx, nullptr);
    std::string text;
    std::vector<Sint32> expected;
    for (int i = 0; i < 5000; ++i) {
        // Taken before the page is appended, so it is that page's first byte: 0, 20, 40 and so on
        // up to 99980. The form feed at the very end adds no start.
        expected.push_back((Sint32)text.size());
        text += "abcd efgh ijkl mnop\f";
    }
    SDL_MemSpan span = span_over(text);
    Sint32 *table = paginate(grid.ctx, &span);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table_starts(table), expected);
    free(table);
    grid_close(grid);
}

struct PollLog {
    std::vector<Sint32> offsets;
    size_t abandon_at; // answer 1 at this call; past the end: never
};

// The size after the push is the number of calls so far, so abandon_at 2 answers 1 at the third
// call. For (size_t)-1 the sum wraps to 0, which the size can't equal after a push, so the poll
// never abandons.
int log_poll(void *arg, Sint32 offset, Sint32 length) {
    PollLog *log = static_cast<PollLog *>(arg);
    EXPECT_LE(offset, length);
    log->offsets.push_back(offset);
    return log->offsets.size() == log->abandon_at + 1;
}

// A poll that never abandons leaves the table as without one; offsets rise
// towards the end, at most one step of 256 KiB apart.
TEST(PaginatePolled, SameTableAndAbandons) {
    Grid grid = grid_open(readable_font().data(), 10, 2);
    ASSERT_NE(grid.ctx, nullptr);
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "abcd efgh ijkl mnop\f";
    SDL_MemSpan span = span_over(text);
    Sint32 *plain = paginate(grid.ctx, &span);
    ASSERT_NE(plain, nullptr);

    PollLog log = {{}, (size_t)-1};
    Sint32 *polled = paginate_polled(grid.ctx, &span, log_poll, &log);
    ASSERT_NE(polled, nullptr);
    EXPECT_EQ(table_starts(polled), table_starts(plain));
    // The text is 2000000 bytes, and 2000000 / 262144 is 7 in whole steps, so at least 6 polls are
    // expected.
    ASSERT_GE(log.offsets.size(), text.size() / (256 << 10) - 1);
    Sint32 previous = 0;
    for (Sint32 offset : log.offsets) {
        // With previous at 0 to begin with, a poll at offset 0 would fail too.
        EXPECT_GT(offset, previous);
        // The 20 bytes over the step let a poll come as much as one page late.
        EXPECT_LE(offset - previous, (256 << 10) + 20);
        previous = offset;
    }

    grid.ctx->flags = CHARACTRON_DRAW;
    PollLog stop = {{}, 2};
    EXPECT_EQ(paginate_polled(grid.ctx, &span, log_poll, &stop), nullptr);
    // Nothing is polled again after the answer that abandons.
    EXPECT_EQ(stop.offsets.size(), 3u);
    EXPECT_EQ(grid.ctx->flags, CHARACTRON_DRAW);
    free(plain);
    free(polled);
    grid_close(grid);
}

} // namespace
