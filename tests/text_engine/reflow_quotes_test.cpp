// Where reflow breaks lines around the ASCII quotation mark '"' that Chinese
// books use for both their opening and closing quotes: in Chinese text it is
// read as opening or closing from its paragraph, so a line may break before
// an opening one and after a closing one, never on their other sides; in
// any other text it keeps the class the line-breaking rules give it, which
// no line breaks beside. Built again with the reading back by SWAR
// (reflow_quotes_swar_test) where the processor has faster blocks.
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/font_support.h"
#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"
#include "text_engine/reflow_breaks.h"
#include "text_engine/reflow_quotes.h"

namespace {

std::string shared_book(const char *name) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    std::ifstream in(std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    if (!in)
        fprintf(stderr, "%s is not among the shared books: the made-up texts only\n", name);
    return bytes.str();
}

// Every page's rows, in order: the right halves of wide glyphs dropped, and
// the rows left blank at a page's end.
std::vector<std::string> paged_rows(Charactron *ctx, const std::string &text,
                                    const ReflowBreaks *breaks) {
    std::vector<std::string> rows;
    SDL_MemSpan span = span_over(text);
    Sint32 *table = paginate_reflow(ctx, &span, breaks, nullptr, nullptr);
    EXPECT_NE(table, nullptr);
    if (table == nullptr)
        return rows;
    for (Sint32 page = 1; page <= table[0]; ++page) {
        Sint32 start = table[page];
        layout_page_reflow(ctx, &span, &start, nullptr, breaks);
        for (std::string row : grid_lines(ctx)) {
            std::string kept;
            for (char byte : row)
                if (byte != '+')
                    kept += byte;
            if (!kept.empty())
                rows.push_back(kept);
        }
    }
    free(table);
    return rows;
}

TEST(ReflowQuotes, ChineseStraightQuotesOpenAndClose) {
    // Wide characters take two cells, '"', “ and ” one.
    const struct {
        const char *name;
        std::string text;
        int chinese;
        int columns, rows;
        std::vector<std::string> shown;
    } cases[] = {
        // After “ the mark closes: a line may end after it, not before it.
        {"closes_after_curly_opening",
         "宝玉含笑连说：“这里好！\"秦氏笑道",
         1,
         24,
         8,
         {"宝玉含笑连说：“这里好！\"", "秦氏笑道"}},
        {"no_break_before_closing",
         "宝玉含笑连说：“这里好！\"秦氏笑道",
         1,
         23,
         8,
         {"宝玉含笑连说：“这里", "好！\"秦氏笑道"}},
        // From a paragraph's start they open and close in turn: a line may
        // break before the third after the comma, not after it.
        {"opens_and_closes_in_turn",
         "\"痴情司\"，\"结怨司\"",
         1,
         11,
         8,
         {"\"痴情司\"，", "\"结怨司\""}},
        {"opening_keeps_its_character_closing_its_own",
         "\"痴情司\"，\"结怨司\"",
         1,
         7,
         8,
         {"\"痴情", "司\"，", "\"结怨", "司\""}},
        {"quoted_character_between_ideographs",
         "只听\"忽\"的一声",
         1,
         8,
         8,
         {"只听\"忽\"", "的一声"}},
        {"quoted_character_stays_whole", "只听\"忽\"的一声", 1, 7, 8, {"只听", "\"忽\"的", "一声"}},
        {"opening_after_a_comma", "说着，\"嗤\"的一声", 1, 7, 8, {"说着，", "\"嗤\"的", "一声"}},
        // A page that starts inside a quotation reads it from its paragraph.
        {"page_starts_inside_the_quotation", "\"甲乙\"丙丁", 1, 4, 1, {"\"甲", "乙\"", "丙丁"}},
        // A paragraph starts with none open, whatever the one before left.
        {"paragraph_starts_closed", "甲\"乙\n丙丁\"戊己", 1, 5, 8, {"甲\"乙", "丙丁", "\"戊己"}},
        // Other text keeps the rules' own class: no break beside the mark.
        {"default_rules_break_beside_none",
         "只听\"忽\"的一声",
         0,
         8,
         8,
         {"只", "听\"忽\"的", "一声"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid = grid_open(readable_font().data(), c.columns, c.rows);
        ASSERT_NE(grid.ctx, nullptr);
        ReflowBreaks breaks = {(Sint32)c.text.size(), 0, 0, 0, 0, c.chinese};
        EXPECT_EQ(paged_rows(grid.ctx, c.text, &breaks), c.shown);
        grid_close(grid);
    }
}

// Whether each '"' of text opens, read from the start to the end: a
// quotation is open after U+201C or a '"' that opened, and not after
// U+201D, a '"' that closed, a form feed or a line break reflow keeps.
std::vector<int> opens_read_forwards(const Uint8 *font, const std::string &text,
                                     const ReflowBreaks *breaks) {
    const Uint8 *bytes = (const Uint8 *)text.data();
    std::vector<int> opens;
    bool open = false;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '"') {
            open = !open;
            opens.push_back(open);
        } else if (text.compare(k, 3, "\xE2\x80\x9C") == 0) {
            open = true;
        } else if (text.compare(k, 3, "\xE2\x80\x9D") == 0) {
            open = false;
        } else if (text[k] == '\f' || ((text[k] == '\n' || text[k] == '\r') &&
                                       reflow_read_as(font, bytes, (Uint32)text.size(), breaks,
                                                      (Uint32)k + 1, text[k]) == '\n')) {
            open = false;
        }
    }
    return opens;
}

// Reading back from each mark, with what the reading of the marks before it
// kept, with nothing kept, and with what a mark far before it kept, gives
// what reading the text from its start does: in made-up text of every mark,
// break and byte the reading back stops at or looks like one ("\xE5\x80\x9C"
// ends as U+201C does, U+4E1C's last byte is U+201C's), the lines read as
// hard or as soft, and in the real novel when it is at hand.
TEST(ReflowQuotes, ReadingBackGivesWhatReadingFromTheStartGives) {
    const Uint8 *font = readable_font().data();
    static const char *const PIECES[] = {"\"",
                                         "\xE2\x80\x9C",
                                         "\xE2\x80\x9D",
                                         "\xE4\xB8\xAD",
                                         "\xE4\xB8\x9C",
                                         "\xE5\x80\x9C",
                                         "\xEF\xBC\x8C",
                                         "\n",
                                         "\r\n",
                                         "\r",
                                         "\f",
                                         "\t",
                                         "\x0B",
                                         "a",
                                         " "};
    std::vector<std::string> texts;
    std::mt19937 random(7);
    for (int t = 0; t < 40; ++t) {
        std::string text;
        for (int k = 0, pieces = 1 + (int)(random() % 400); k < pieces; ++k)
            text += random() % 3 ? PIECES[3 + random() % 3]
                                 : PIECES[random() % (sizeof PIECES / sizeof *PIECES)];
        texts.push_back(text);
    }
    std::string book = shared_book("hongloumeng.txt");
    if (!book.empty())
        texts.push_back(book);
    for (size_t t = 0; t < texts.size(); ++t) {
        const std::string &text = texts[t];
        const Uint8 *bytes = (const Uint8 *)text.data();
        const Uint32 length = (Uint32)text.size();
        for (Sint32 wrap : {0, 6}) {
            SCOPED_TRACE(testing::Message() << "text " << t << " wrap " << wrap);
            ReflowBreaks breaks = {(Sint32)length, wrap, 2, 0, 0, 1};
            const std::vector<int> expected = opens_read_forwards(font, text, &breaks);
            std::vector<int> kept, fresh, far;
            ReflowQuotes memo, far_memo;
            reflow_quotes_start(&memo);
            reflow_quotes_start(&far_memo);
            size_t count = 0;
            for (Uint32 at = 0; at < length; ++at) {
                if (text[at] != '"')
                    continue;
                kept.push_back(reflow_quote_opens(font, bytes, length, &breaks, at, &memo));
                ReflowQuotes none;
                reflow_quotes_start(&none);
                fresh.push_back(reflow_quote_opens(font, bytes, length, &breaks, at, &none));
                ReflowQuotes before = far_memo;
                far.push_back(reflow_quote_opens(font, bytes, length, &breaks, at, &before));
                if (count++ % 50 == 0)
                    far_memo = before;
            }
            EXPECT_EQ(kept, expected);
            EXPECT_EQ(fresh, expected);
            EXPECT_EQ(far, expected);
        }
    }
}

} // namespace
