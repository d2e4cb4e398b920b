// Reflow of hard-wrapped text: which breaks the measure finds soft, what the
// layout reads tabs, carriage returns and soft breaks as, and books wrapped at
// a fixed width shown with reflow as their paragraph twins are shown by the
// designed layout, page for page and frame for frame.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"
#include "tests/support/system_test.h"

#include "tests/text_engine/font_support.h"
#include "tests/text_engine/layout_grid.h"
#include "tests/text_engine/wrapped_books.h"
#include "text_engine/charactron_record.h"
#include "text_engine/reflow_breaks.h"

namespace {

struct GridCase {
    int columns, rows;
};

struct Breaks {
    ReflowBreaks *breaks = nullptr;
    Breaks(Charactron *ctx, const SDL_MemSpan &span) {
        breaks = reflow_measure(ctx, &span, nullptr, nullptr);
    }
    ~Breaks() {
        reflow_free(breaks);
    }
};

// Each break of the text in order, its last byte (a line feed, or a
// carriage return with no line feed after it), as the rules read it at the
// measured wrap width: S soft, read as a space; J soft, read as nothing; H
// hard.
std::string break_kinds(const Uint8 *font, const std::string &text, const ReflowBreaks *breaks) {
    std::string kinds;
    for (size_t at = 0; at < text.size(); ++at) {
        bool lone_cr = text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
        if (text[at] != '\n' && !lone_cr)
            continue;
        int kind = reflow_break_kind(font, (const Uint8 *)text.data(), (Uint32)text.size(), breaks,
                                     (Uint32)at);
        kinds += kind == REFLOW_JOINED ? 'J' : kind == REFLOW_SPACE ? 'S' : 'H';
    }
    return kinds;
}

size_t soft_breaks(const std::string &kinds) {
    size_t soft = 0;
    for (char kind : kinds)
        soft += kind != 'H';
    return soft;
}

// The rules at a wrap width of 20 cells whose lines vary by up to 3, in a
// book marked by blank lines, in an indented one and in one marked by
// neither. Each text's breaks in order.
const std::string FULL = "abcd efgh ijkl mnopq"; // 20 cells
const std::string HAN10 = "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD"
                          "\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87";
const std::string HAN2 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string COMMA = "\xEF\xBC\x8C";

enum BookMarks { BLANK_LINES, INDENTS, NEITHER };

struct RuleCase {
    const char *name;
    BookMarks marks;
    std::string text;
    const char *kinds;
};

const RuleCase RULES[] = {
    {"full_line_then_more", BLANK_LINES, FULL + "\nrest of it\n", "SH"},
    {"short_line_ended_by_its_author", BLANK_LINES, "Heading\n" + FULL + "\nend\n", "HSH"},
    {"short_within_the_variation", BLANK_LINES, "abcd efgh ijklmno\nab x\n", "SH"},
    {"short_beyond_the_variation", BLANK_LINES, "abcd efgh ijk\nAbcd x\n", "HH"},
    // A typesetter's line a little shorter still, its sentence going on in
    // lower case on the next; not when it ends a sentence, nor by far.
    {"short_beyond_the_variation_sentence_goes_on", BLANK_LINES, "abcd efgh ijk\nabcd x\n", "SH"},
    {"short_beyond_the_variation_after_a_full_stop", BLANK_LINES, "abcd efgh ij.\nabcd x\n", "HH"},
    {"short_by_far_before_lower_case", BLANK_LINES, "abcd efg\nabcd x\n", "HH"},
    {"sentence_goes_on_where_nothing_marks_paragraphs_short", NEITHER, "abcd efgh ijk\n\"abcd x\n",
     "SH"},
    {"next_word_one_cell_too_wide", BLANK_LINES, "abcd efgh ijk\nabcdefg x\n", "SH"},
    {"before_and_after_a_blank_line", BLANK_LINES, FULL + "\n\nabcd\n", "HHH"},
    {"line_of_white_space_is_blank", BLANK_LINES, FULL + "\n  \t\xE3\x80\x80\r\nabcd\n", "HHH"},
    {"line_of_a_form_feed_is_blank", BLANK_LINES, FULL + "\n\f\nabcd\n", "HHH"},
    {"before_a_line_indented_by_spaces", BLANK_LINES, FULL + "\n  abcd efgh\n", "HH"},
    {"before_a_line_indented_by_a_tab", BLANK_LINES, FULL + "\n\tabcd efgh\n", "HH"},
    {"before_a_line_indented_by_u3000", BLANK_LINES,
     FULL + "\n\xE3\x80\x80"
            "abcd efgh\n",
     "HH"},
    {"after_an_indented_line", BLANK_LINES, "  abcd efgh ijkl mno\nabcd\n", "SH"},
    {"carriage_return_and_line_feed", BLANK_LINES, FULL + "\r\nrest\r\n", "SH"},
    {"carriage_return_alone", BLANK_LINES, FULL + "\rrest\r", "SH"},
    {"between_two_cjk_characters", BLANK_LINES, HAN10 + "\n" + HAN2 + "\n", "JH"},
    {"cjk_then_latin", BLANK_LINES, HAN10 + "\nabc\n", "SH"},
    {"latin_then_cjk", BLANK_LINES, FULL + "\n" + HAN2 + "\n", "SH"},
    {"short_cjk_line", BLANK_LINES, HAN2 + HAN2 + "\n" + HAN2 + "\n", "HH"},
    // A character kept with its comma on the next line: it would have
    // fitted, the pair would not.
    {"cjk_line_short_before_a_comma", BLANK_LINES,
     HAN2 + HAN2 + HAN2 + HAN2 + "\xE4\xB8\xAD\n\xE6\x96\x87" + COMMA + HAN2 + "\n", "JH"},
    {"last_break_of_the_text", BLANK_LINES, FULL, ""},
    {"first_word_as_long_as_a_line", BLANK_LINES, "abcd\nabcdefghijklmnopqrs\n", "SH"},
    {"a_hyphen_does_not_end_the_first_word", BLANK_LINES, "abcd efgh ijk\nab-cdefg x\n", "SH"},
    {"indented_book_goes_on_after_a_short_line", INDENTS, "abcd efgh ijkl\nabcd x\n", "SH"},
    {"indented_book_keeps_a_line_short_by_far", INDENTS, "abcd\nabcd x\n", "HH"},
    {"indented_book_paragraph_begins", INDENTS, FULL + "\n  Abcd\n", "HH"},
    {"sentence_ends_where_nothing_marks_paragraphs", NEITHER, "abcd efgh ijklmn.\nAb x\n", "HH"},
    {"sentence_goes_on_where_nothing_marks_paragraphs", NEITHER, "abcd efgh ijklmn,\nAb x\n", "SH"},
    {"sentence_ends_where_blank_lines_mark_paragraphs", BLANK_LINES, "abcd efgh ijklmn.\nAb x\n",
     "SH"},
    {"sentence_ends_at_a_full_line", NEITHER, FULL + ".\nAbcd x\n", "SH"},
};

class ReflowRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ReflowRule, SortsEachBreak) {
    const RuleCase &c = GetParam();
    Grid grid = grid_open(readable_font().data(), 45, 24);
    ASSERT_NE(grid.ctx, nullptr);
    ReflowBreaks breaks = {(Sint32)c.text.size(), 20, 3, c.marks == INDENTS, c.marks == NEITHER, 0};
    EXPECT_EQ(break_kinds(grid.ctx->font, c.text, &breaks), c.kinds);
    grid_close(grid);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReflowRule, ::testing::ValuesIn(RULES),
                         [](const ::testing::TestParamInfo<RuleCase> &info) {
                             return std::string(info.param.name);
                         });

// What the measure finds: the wrap width, the variation and the marks.
TEST(ReflowMeasure, FindsTheWrapWidthVariationAndMarks) {
    Grid grid = grid_open(readable_font().data(), 45, 24);
    ASSERT_NE(grid.ctx, nullptr);
    const Uint8 *font = readable_font().data();
    std::vector<std::string> english = english_paragraphs(31, 200);
    std::vector<std::string> chinese = chinese_paragraphs(32, 120);
    const struct {
        const char *name;
        std::string text;
        Sint32 wrap_at_least, wrap_at_most, variation_at_most;
        int indented, unmarked;
    } books[] = {
        {"greedy at 70, blank lines", wrapped_book(english, {"", "\n", "\n"}, 70, font), 68, 70, 12,
         0, 0},
        {"typeset at 70, blank lines", typeset_wrapped_book(english, {"", "\n", "\n"}, 70, font),
         68, 70, 17, 0, 0},
        {"greedy at 60, indented", wrapped_book(english, {"   ", "", "\n"}, 60, font), 58, 60, 15,
         1, 0},
        {"greedy at 60, unmarked", wrapped_book(english, {"", "", "\n"}, 60, font), 58, 60, 15, 0,
         1},
        {"chinese at 72 cells, indented",
         kinsoku_wrapped_book(chinese, {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"}, 72, font), 70, 72,
         18, 1, 0},
    };
    for (const auto &b : books) {
        SCOPED_TRACE(b.name);
        SDL_MemSpan span = span_over(b.text);
        Breaks measured(grid.ctx, span);
        ASSERT_NE(measured.breaks, nullptr);
        EXPECT_GE(measured.breaks->wrap, b.wrap_at_least);
        EXPECT_LE(measured.breaks->wrap, b.wrap_at_most);
        EXPECT_LE(measured.breaks->variation, b.variation_at_most);
        EXPECT_EQ(measured.breaks->indented, b.indented);
        EXPECT_EQ(measured.breaks->unmarked, b.unmarked);
    }
    grid_close(grid);
}

// Texts that are not hard-wrapped have no soft break at all; those of plain
// English words are shown as designed.
TEST(ReflowMeasure, TextsNotHardWrappedHaveNoSoftBreaks) {
    Grid grid = grid_open(readable_font().data(), 45, 24);
    ASSERT_NE(grid.ctx, nullptr);
    BookShape lines = {"", "", "\n"}, indented = {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"},
              spaced = {"", "\n", "\n"};
    std::string word_list;
    for (const std::string &word : english_paragraphs(3, 400))
        word_list += word.substr(0, word.find(' ')) + "\n";
    const struct {
        const char *name;
        std::string text;
    } texts[] = {
        {"english, one paragraph a line", paragraph_book(english_paragraphs(1, 300), lines)},
        {"chinese, one indented paragraph a line",
         paragraph_book(chinese_paragraphs(2, 300), indented)},
        {"english, paragraphs between blank lines",
         paragraph_book(english_paragraphs(4, 300), spaced)},
        {"a word a line", word_list},
        {"empty", ""},
        {"one line", "no break at all"},
        {"tabs and lone carriage returns, one paragraph a line",
         paragraph_book(english_paragraphs(6, 100), {"\t", "", "\r"}) + "a\tb\r"},
    };
    for (const auto &t : texts) {
        SDL_MemSpan span = span_over(t.text);
        Breaks measured(grid.ctx, span);
        ASSERT_NE(measured.breaks, nullptr) << t.name;
        EXPECT_EQ(measured.breaks->wrap, 0) << t.name;
        EXPECT_EQ(soft_breaks(break_kinds(grid.ctx->font, t.text, measured.breaks)), 0u) << t.name;
        // Words of printable ASCII between single spaces break where the
        // designed layout breaks them.
        if (t.text.find_first_of("\t\r\x80\xE3\xE4\xE5\xE6\xE7\xE8\xE9") != std::string::npos)
            continue;
        Sint32 *designed = paginate(grid.ctx, &span);
        Sint32 *reflowed = paginate_reflow(grid.ctx, &span, measured.breaks, nullptr, nullptr);
        ASSERT_EQ(designed == nullptr, reflowed == nullptr) << t.name;
        if (designed != nullptr) {
            EXPECT_EQ(std::vector<Sint32>(reflowed, reflowed + reflowed[0] + 1),
                      std::vector<Sint32>(designed, designed + designed[0] + 1))
                << t.name;
        }
        free(designed);
        free(reflowed);
    }
    grid_close(grid);
}

// The wrap width is the text's own: the same paragraphs wrapped at several
// widths, their lines' breaks inside paragraphs all soft.
TEST(ReflowMeasure, WrapWidthIsMeasuredFromTheText) {
    Grid grid = grid_open(readable_font().data(), 45, 24);
    ASSERT_NE(grid.ctx, nullptr);
    const std::vector<Uint8> &font = readable_font();
    std::vector<std::string> paragraphs = english_paragraphs(5, 200);
    BookShape shape = {"", "\n", "\n"};
    for (int width : {30, 45, 60, 72, 100}) {
        std::string text = wrapped_book(paragraphs, shape, width, font.data());
        SDL_MemSpan span = span_over(text);
        Breaks measured(grid.ctx, span);
        ASSERT_NE(measured.breaks, nullptr);
        EXPECT_LE(measured.breaks->wrap, width);
        EXPECT_GE(measured.breaks->wrap, width - 2);
        // Every break but the paragraphs' last and the blank lines'.
        size_t lines = 0;
        for (char ch : text)
            lines += ch == '\n';
        EXPECT_EQ(soft_breaks(break_kinds(grid.ctx->font, text, measured.breaks)),
                  lines - 2 * paragraphs.size())
            << "width " << width;
    }
    grid_close(grid);
}

// The designed layout and reflow, page after page, and each page drawn.
struct Shown {
    std::vector<Sint32> table;
    std::vector<std::vector<std::string>> frames;
};

Shown show(Charactron *ctx, const std::string &text, bool reflow) {
    Shown shown;
    SDL_MemSpan span = span_over(text);
    ReflowBreaks *breaks = reflow ? reflow_measure(ctx, &span, nullptr, nullptr) : nullptr;
    EXPECT_TRUE(breaks != nullptr || !reflow);
    Sint32 *table = paginate_reflow(ctx, &span, breaks, nullptr, nullptr);
    if (table != nullptr) {
        shown.table.assign(table, table + table[0] + 1);
        for (Sint32 page = 1; page <= table[0]; ++page) {
            Sint32 start = table[page];
            layout_page_reflow(ctx, &span, &start, nullptr, breaks);
            shown.frames.push_back(grid_lines(ctx));
        }
        free(table);
    }
    reflow_free(breaks);
    return shown;
}

void expect_same_pages(const Shown &reflowed, const Shown &designed) {
    ASSERT_FALSE(designed.table.empty());
    ASSERT_EQ(reflowed.frames.size(), designed.frames.size()) << "page count";
    for (size_t i = 0; i < designed.frames.size(); ++i)
        ASSERT_EQ(reflowed.frames[i], designed.frames[i]) << "page " << i + 1;
}

struct TwinCase {
    const char *name;
    bool chinese;
    BookShape wrapped, twin; // the twin's line ends and indent as the designed layout shows them
};

const TwinCase TWINS[] = {
    {"english_blank_lines", false, {"", "\n", "\n"}, {"", "\n", "\n"}},
    {"english_crlf", false, {"", "\r\n", "\r\n"}, {"", "\r\n", "\r\n"}},
    {"english_indented", false, {"   ", "", "\n"}, {"   ", "", "\n"}},
    {"english_old_mac_line_ends", false, {"", "\r", "\r"}, {"", "\n", "\n"}},
    {"english_tab_indented", false, {"\t", "", "\n"}, {" ", "", "\n"}},
    {"chinese_indented",
     true,
     {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"},
     {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"}},
    {"chinese_blank_lines", true, {"", "\n", "\n"}, {"", "\n", "\n"}},
};

class ReflowTwin : public ::testing::TestWithParam<TwinCase> {};

TEST_P(ReflowTwin, HardWrappedBookShowsAsItsParagraphTwin) {
    const TwinCase &c = GetParam();
    const std::vector<Uint8> &font = readable_font();
    std::vector<std::string> paragraphs =
        c.chinese ? chinese_paragraphs(7, 60) : english_paragraphs(7, 120);
    std::string twin = paragraph_book(paragraphs, c.twin);
    for (int width : {40, 62, 72}) {
        std::string wrapped = wrapped_book(paragraphs, c.wrapped, width, font.data());
        for (GridCase g : {GridCase{45, 24}, GridCase{17, 5}, GridCase{80, 3}}) {
            SCOPED_TRACE(testing::Message()
                         << "wrapped at " << width << ", grid " << g.columns << "x" << g.rows);
            Grid grid = grid_open(font.data(), g.columns, g.rows);
            ASSERT_NE(grid.ctx, nullptr);
            Shown twin_reflowed = show(grid.ctx, twin, true);
            Shown reflowed = show(grid.ctx, wrapped, true);
            expect_same_pages(reflowed, twin_reflowed);
            // Plain English words break as designed; a leading space is
            // kept with the word after it.
            if (!c.chinese && c.twin.indent.empty())
                expect_same_pages(reflowed, show(grid.ctx, twin, false));
            grid_close(grid);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, ReflowTwin, ::testing::ValuesIn(TWINS),
                         [](const ::testing::TestParamInfo<TwinCase> &info) {
                             return std::string(info.param.name);
                         });

std::string shared_book(const char *name) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    std::ifstream in(std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    return bytes.str();
}

// A book of one paragraph a line keeps its lines: no break is soft, and an
// English one is shown with reflow exactly as without.
TEST(ReflowTwin, BooksOfOneParagraphALineAreUnchanged) {
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    BookShape indented = {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"}, spaced = {"", "\n", "\n"};
    std::vector<std::string> books = {paragraph_book(chinese_paragraphs(8, 80), indented),
                                      paragraph_book(english_paragraphs(9, 120), spaced)};
    std::string hongloumeng = shared_book("hongloumeng.txt");
    if (hongloumeng.empty())
        fprintf(stderr, "hongloumeng.txt is not among the shared books: the made-up books only\n");
    else
        books.push_back(hongloumeng.substr(0, 400000));
    const Uint8 *fonts[] = {readable_font().data(), build_font().data()};
    for (const Uint8 *font : fonts) {
        Grid grid = grid_open(font, 45, 24);
        ASSERT_NE(grid.ctx, nullptr);
        for (size_t b = 0; b < books.size(); ++b) {
            SCOPED_TRACE(testing::Message() << "book " << b << " font " << (font == fonts[1]));
            SDL_MemSpan span = span_over(books[b]);
            Breaks measured(grid.ctx, span);
            ASSERT_NE(measured.breaks, nullptr);
            EXPECT_EQ(measured.breaks->wrap, 0);
            if (b != 1)
                continue; // Chinese lines break where the rules allow: below
            Shown designed = show(grid.ctx, books[b], false);
            Shown reflowed = show(grid.ctx, books[b], true);
            EXPECT_EQ(reflowed.table, designed.table);
            if (font == fonts[0])
                expect_same_pages(reflowed, designed);
        }
        grid_close(grid);
    }
}

// What reflow reads tabs, carriage returns and soft breaks as, on a 10 x 3
// grid at a given wrap width: each text beside the text the designed layout
// shows the same way.
TEST(ReflowLayout, ReadsTabsCarriageReturnsAndSoftBreaks) {
    Grid grid = grid_open(readable_font().data(), 10, 3);
    ASSERT_NE(grid.ctx, nullptr);
    const std::string ONE = "\xE4\xB8\x80";
    const struct {
        const char *name;
        std::string text;
        Sint32 wrap;
        std::string designed_twin;
    } cases[] = {
        {"tab_is_a_space", "ab\tcd\tefghijk", 10, "ab cd efghijk"},
        {"lone_carriage_return_is_a_line_feed", "ab\rcd\r\rx", 10, "ab\ncd\n\nx"},
        {"carriage_return_before_line_feed_is_one_break", "ab\r\ncd\r\n\r\nx", 10, "ab\ncd\n\nx"},
        {"hard_line_feed_stays", "ab\ncd", 10, "ab\ncd"},
        {"soft_line_feed_is_a_space", "abc\ndefgh ij", 5, "abc defgh ij"},
        {"soft_carriage_return_is_a_space", "abc\rdefgh ij", 5, "abc defgh ij"},
        {"joined_break_is_nothing", ONE + ONE + "\n" + ONE + ONE + ONE + ONE, 4,
         ONE + ONE + ONE + ONE + ONE + ONE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_MemSpan span = span_over(c.text), twin = span_over(c.designed_twin);
        ReflowBreaks breaks = {span.length, c.wrap, 0, 0, 0, 0};
        Sint32 start = 0;
        layout_page_reflow(grid.ctx, &span, &start, nullptr, &breaks);
        std::vector<std::string> reflowed = grid_lines(grid.ctx);
        layout_page(grid.ctx, &twin, &start, nullptr);
        EXPECT_EQ(reflowed, grid_lines(grid.ctx));
        // Without reflow the text shows as designed: tabs and carriage
        // returns take no cell, and no break is soft.
        layout_page(grid.ctx, &span, &start, nullptr);
        std::vector<std::string> designed = grid_lines(grid.ctx);
        layout_page_reflow(grid.ctx, &span, &start, nullptr, nullptr);
        EXPECT_EQ(grid_lines(grid.ctx), designed);
    }
    grid_close(grid);
}

// lectov_render -reflow shows a hard-wrapped book as lectov_render shows its
// twin: the same page count and the same frames, first and last page.
class RenderReflow : public testing::Test {
  protected:
    void SetUp() override {
        dir = make_temporary_folder("lectov-reflow-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        for (const char *name : {"/wrapped.txt", "/twin.txt", "/frame.bmp", "/out.txt"})
            std::remove((dir + name).c_str());
        rmdir(dir.c_str());
    }
    // The page count it prints and the frame it saves; "" for a failure.
    std::string render(const std::string &book, const std::string &options, std::string *frame) {
        std::vector<std::string> args;
        std::istringstream words(options);
        for (std::string word; words >> word;)
            args.push_back(word);
        args.push_back(dir + book);
        args.push_back(dir + "/frame.bmp");
        ProgramRun run = program_run(LECTOV_TEST_RENDER, args);
        if (run.status != 0)
            return "";
        std::ifstream bmp(dir + "/frame.bmp", std::ios::binary);
        frame->assign(std::istreambuf_iterator<char>(bmp), {});
        return run.out;
    }
    std::string dir;
};

TEST_F(RenderReflow, ShowsTheWrappedBookAsItsTwin) {
    std::vector<std::string> paragraphs = english_paragraphs(11, 40);
    BookShape shape = {"", "\n", "\n"};
    std::ofstream(dir + "/wrapped.txt", std::ios::binary)
        << wrapped_book(paragraphs, shape, 70, readable_font().data());
    std::ofstream(dir + "/twin.txt", std::ios::binary) << paragraph_book(paragraphs, shape);
    std::string twin_frame, frame, designed_frame;
    std::string pages = render("/twin.txt", "", &twin_frame);
    ASSERT_NE(pages, "");
    EXPECT_EQ(render("/wrapped.txt", "-reflow", &frame), pages);
    EXPECT_EQ(frame, twin_frame);
    std::string last = std::to_string(std::atoi(pages.c_str()));
    render("/twin.txt", "-page " + last, &twin_frame);
    EXPECT_EQ(render("/wrapped.txt", "-reflow -page " + last, &frame), pages);
    EXPECT_EQ(frame, twin_frame);
    // Without -reflow the wrapped book is paginated as designed, line by line.
    EXPECT_NE(render("/wrapped.txt", "", &designed_frame), pages);
}

} // namespace
