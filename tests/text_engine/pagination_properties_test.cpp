// Properties of every page table, over texts of the project's own and, when
// present, real books, on the standard grid and on odd ones, as designed and
// with reflow:
//   - the starts strictly increase from 0 and stay below the length;
//   - each page laid out again with drawing on, from its start, ends where
//     the next page begins, and the last one where the text ends;
//   - after the last page only bytes remain that the scanner passes over.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ostream>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"
#include "tests/text_engine/wrapped_books.h"
#include "text_engine/charactron_record.h"

namespace {

struct GridSize {
    int columns, rows;
};

// On the 2-column grid a wide character takes a whole row. The widths 45 and 127 are also met
// exactly by runs in the very_long_words fixture.
const GridSize GRIDS[] = {{45, 24}, {2, 1}, {3, 2}, {17, 5}, {127, 3}};

// The running number makes the repeats differ and lets their lengths drift, so page ends fall at
// different places in the paragraph: repeat(2, "ab ") gives "ab 0 ab 1 ".
std::string repeat(int times, const std::string &paragraph) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += paragraph + std::to_string(i) + " ";
    return text;
}

struct Fixture {
    const char *name;
    std::string text;
};

// Without this a failure would print the fixture's whole text.
void PrintTo(const Fixture &f, std::ostream *os) {
    *os << f.name;
}

void PrintTo(const GridSize &g, std::ostream *os) {
    *os << g.columns << " x " << g.rows;
}

// Each text must yield at least one page, because check_page_table takes a null table for a
// failure. Some literals are split before a letter such as a or b, which would otherwise be read
// as another digit of the hex escape in front of it.
const std::vector<Fixture> &fixtures() {
    static const std::vector<Fixture> all = {
        {"mixed_scripts",
         repeat(40, "Война и мир \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                    "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 "
                    "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA \xE7\xBA\xA2\xE6\xA5\xBC\xE6\xA2\xA6 "
                    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82 "
                    "e\xCC\x81t\xC3\xA9 \xEF\xBC\xA1\xEF\xBC\xA2 ") +
             "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80\xF0\x9F\x98\x80 end"},
        {"crlf", repeat(60, "The first line of a paragraph\r\nand its second line.\r\n\r\n")},
        {"tabs", repeat(50, "\tIndented\tparagraph with\ttabs\t\tand columns\t1\t2\n")},
        {"form_feeds", "\f\fTitle\f\f" + repeat(30, "Chapter\f\fText of a chapter.\n\f") + "\f\f"},
        {"byte_order_marks",
         "\xEF\xBB\xBF" + repeat(40, "word\xEF\xBB\xBF word \xEF\xBB\xBF\n") + "\xEF\xBB\xBF"},
        {"no_break_spaces", repeat(50, "10\xC2\xA0km and\xC2\xA0\xC2\xA0"
                                       "a\xE2\x80\x8B"
                                       "b\xE2\x80\x8D"
                                       "c \xC2\xA0 ") +
                                "\xC2\xA0\xC2\xA0"},
        {"malformed_and_latin1",
         repeat(40, "caf\xE9 na\xEFve \x80\xBF stray \xC3 cut \xE2\x82 \xF8\x80\x80\x80x \xFF\xFE "
                    "\xC0\x8A overlong \xED\xA0\x80 ") +
             "\xE2\x82"},
        {"very_long_words", repeat(5, std::string(300, 'a') + " " + std::string(1000, 'b') + "\n" +
                                          std::string(45, 'c') + " " + std::string(44, 'd') + " " +
                                          std::string(127, 'e') + std::string(128, 'f') + "\t") +
                                std::string(2000, 'z')},
        {"cjk_without_spaces",
         repeat(30, "\xE6\xBB\xA1\xE7\xBA\xB8\xE8\x8D\x92\xE5\x94\x90\xE8\xA8\x80\xEF\xBC\x8C"
                    "\xE4\xB8\x80\xE6\x8A\x8A\xE8\xBE\x9B\xE9\x85\xB8\xE6\xB3\xAA\xEF\xBC\x81"
                    "\xE9\x83\xBD\xE4\xBA\x91\xE4\xBD\x9C\xE8\x80\x85\xE7\x97\xB4\xEF\xBC\x8C"
                    "\xE8\xB0\x81\xE8\xA7\xA3\xE5\x85\xB6\xE4\xB8\xAD\xE5\x91\xB3\xEF\xBC\x9F"
                    "\xE3\x80\x80\xE7\xAC\xAC\xE4\xB8\x80\xE5\x9B\x9E\r\n")},
        {"controls_and_blank_lines",
         repeat(40, "\x01\x02 bell\x07 esc\x1B[0m\n\n\n\n\n   \n\v\x1F") + "\n\n\n\n"},
        {"hard_wrapped",
         wrapped_book(english_paragraphs(2, 60), {"", "\r\n", "\r\n"}, 66, readable_font().data()) +
             wrapped_book(chinese_paragraphs(3, 20), {"\xE3\x80\x80", "", "\n"}, 50,
                          readable_font().data())},
    };
    return all;
}

// The table and how each page lays out again; failures name the first bad page.
// The same table paginated in steps, as a text being written is: the bytes
// written so far grow by a few bytes (cutting sequences, runs and words) or
// by many, each way in turn.
void check_pages_in_steps(Charactron *ctx, const SDL_MemSpan &span, const Sint32 *table) {
    // The seed also picks the size of the steps below.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "steps of seed " << seed);
        std::mt19937 random(seed);
        PaginateSteps *steps = paginate_start(ctx, nullptr, nullptr);
        ASSERT_NE(steps, nullptr);
        // Shares the bytes of span and differs only in length, so each step sees a longer
        // beginning of the same text.
        SDL_MemSpan written = span;
        written.length = 0;
        while (written.length < span.length) {
            // Seed 1 adds 1 to 7 bytes, seed 2 up to 4096, and seed 3 up to about a third of the
            // text: 1 to 101 bytes of 300. Growth is at least 1, so the loop ends.
            Sint32 grow = seed == 1   ? 1 + (Sint32)(random() % 7)
                          : seed == 2 ? 1 + (Sint32)(random() % 4096)
                                      : 1 + (Sint32)(random() % (1 + span.length / 3));
            written.length = std::min(span.length, written.length + grow);
            ASSERT_EQ(paginate_step(steps, &written, 0), 0);
        }
        // The loop has already passed the full length, but with 0 as the last argument. This call
        // passes the same bytes with 1, to say that no more will come.
        ASSERT_EQ(paginate_step(steps, &span, 1), 0);
        Sint32 *stepped = paginate_finish(steps);
        ASSERT_NE(stepped, nullptr);
        // Compares the count in element 0 along with the starts, hence the + 1.
        EXPECT_EQ(std::vector<Sint32>(stepped, stepped + stepped[0] + 1),
                  std::vector<Sint32>(table, table + table[0] + 1));
        free(stepped);
    }
}

// Builds the table, then lays out each page from its start and checks that it ends where the table
// says the next one begins. A failed ASSERT returns from this function only, so the callers still
// close their grid.
void check_page_table(Charactron *ctx, const std::string &text, bool reflow) {
    SDL_MemSpan span = span_over(text);
    // The same breaks serve the table and the pages laid out again below. With different ones the
    // two would wrap lines differently and the page ends would not meet.
    ReflowBreaks *breaks = reflow ? reflow_measure(ctx, &span, nullptr, nullptr) : nullptr;
    // Null is right only without reflow. Let through with reflow, it would have the test check the
    // plain layout under the wrong name.
    ASSERT_TRUE(breaks != nullptr || !reflow);
    // Has two uses: paginate_reflow must put this word back, and the pages below are then laid out
    // with drawing on.
    ctx->flags = CHARACTRON_DRAW;
    Sint32 *table = paginate_reflow(ctx, &span, breaks, nullptr, nullptr);
    ASSERT_EQ(ctx->flags, CHARACTRON_DRAW);
    ASSERT_NE(table, nullptr);
    Sint32 pages = table[0];
    ASSERT_GE(pages, 1);
    ASSERT_EQ(table[1], 0);
    for (Sint32 i = 2; i <= pages; ++i)
        ASSERT_LT(table[i - 1], table[i]) << "page " << i;
    // As the starts rise strictly, checking the last one against the length covers them all.
    ASSERT_LT(table[pages], span.length);

    Sint32 last_end = 0;
    for (Sint32 i = 1; i <= pages; ++i) {
        // Both are passed by address, so these are copies and the table stays as it was.
        Sint32 start = table[i], end = span.length;
        layout_page_reflow(ctx, &span, &start, &end, breaks);
        // The last page has no next start to compare with; its end is checked after the loop.
        if (i < pages) {
            ASSERT_EQ(end, table[i + 1]) << "page " << i << " of " << pages;
        }
        last_end = end;
    }
    ASSERT_GT(last_end, table[pages]);
    // The last page need not end at the last byte: bytes that give no code point, such as a cut
    // sequence, may follow it. A result of -1 means that the scanner finds no character from there
    // to the end.
    Uint32 pos = (Uint32)last_end;
    ASSERT_EQ(utf8_next(span.data, &pos, (Uint32)span.length), -1)
        << "text after the last page, at " << last_end << " of " << span.length;
    // Paginating in steps is given no breaks, so its table can only be compared with the plain
    // one.
    if (!reflow)
        check_pages_in_steps(ctx, span, table);
    free(table);
    reflow_free(breaks);
}

const char *reflow_name(bool reflow) {
    return reflow ? "_reflow" : "";
}

std::string grid_name(GridSize g) {
    return std::to_string(g.columns) + "x" + std::to_string(g.rows);
}

// The text, the grid and whether to reflow; Combine below runs every combination of the three.
class FixtureProperties : public ::testing::TestWithParam<std::tuple<Fixture, GridSize, bool>> {};

TEST_P(FixtureProperties, PagesCoverTheText) {
    const Fixture &fixture = std::get<0>(GetParam());
    GridSize size = std::get<1>(GetParam());
    const Uint8 *font = open_default_font();
    ASSERT_NE(font, nullptr) << "the build's unifont.bin is missing";
    Grid grid = grid_open(font, size.columns, size.rows);
    ASSERT_NE(grid.ctx, nullptr);
    check_page_table(grid.ctx, fixture.text, std::get<2>(GetParam()));
    grid_close(grid);
}

INSTANTIATE_TEST_SUITE_P(
    Own, FixtureProperties,
    ::testing::Combine(::testing::ValuesIn(fixtures()), ::testing::ValuesIn(GRIDS),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Fixture, GridSize, bool>> &info) {
        // Gives names such as crlf_45x24 and crlf_45x24_reflow. GoogleTest needs them unique and
        // made of letters, digits and underscores.
        return std::string(std::get<0>(info.param).name) + "_" +
               grid_name(std::get<1>(info.param)) + reflow_name(std::get<2>(info.param));
    });

std::string books_dir() {
    const char *env = getenv("LECTOV_SHARED_BOOKS");
    // A variable set to the empty string counts as unset, and the directory fixed at build time is
    // used.
    if (env != nullptr && *env != '\0')
        return env;
    return LECTOV_SHARED_BOOKS;
}

// Returns false and leaves text alone when the book can't be opened. Binary mode keeps the bytes
// as they are in the file, carriage returns included.
bool read_book(const std::string &name, std::string &text) {
    std::ifstream in(books_dir() + "/" + name, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

class BookProperties : public ::testing::TestWithParam<std::tuple<const char *, GridSize, bool>> {};

TEST_P(BookProperties, PagesCoverTheBook) {
    const char *name = std::get<0>(GetParam());
    GridSize size = std::get<1>(GetParam());
    std::string text;
    // A missing book skips the test instead of failing it, before any grid is opened that would
    // need closing.
    if (!read_book(name, text))
        GTEST_SKIP() << "no " << name << " in " << books_dir();
    const Uint8 *font = open_default_font();
    ASSERT_NE(font, nullptr) << "the build's unifont.bin is missing";
    Grid grid = grid_open(font, size.columns, size.rows);
    ASSERT_NE(grid.ctx, nullptr);
    check_page_table(grid.ctx, text, std::get<2>(GetParam()));
    grid_close(grid);
}

const char *const BOOKS[] = {"war-and-peace.txt", "hongloumeng.txt", "UTF-8-demo.txt",
                             "UTF-8-test.txt"};

INSTANTIATE_TEST_SUITE_P(
    Shared, BookProperties,
    ::testing::Combine(::testing::ValuesIn(BOOKS), ::testing::ValuesIn(GRIDS), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<const char *, GridSize, bool>> &info) {
        // The extension is cut and hyphens become underscores, as test names allow neither dots
        // nor hyphens: UTF-8-demo.txt on the first grid gives UTF_8_demo_45x24.
        std::string name = std::get<0>(info.param);
        name = name.substr(0, name.find('.'));
        for (char &ch : name)
            if (ch == '-')
                ch = '_';
        return name + "_" + grid_name(std::get<1>(info.param)) +
               reflow_name(std::get<2>(info.param));
    });

} // namespace
