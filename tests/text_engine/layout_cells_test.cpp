// Where the characters of a stretch of a page land, read back from the page
// as drawn with the readable font, on a 10 x 3 grid; and cells inverted.
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"
#include "text_engine/highlight.h"
#include "text_engine/layout_steps.h"
#include "text_engine/reflow_breaks.h"

namespace {

const std::string ONE = "\xE4\xB8\x80", TWO = "\xE4\xBA\x8C"; // wide in the readable font

class LayoutCells : public ::testing::Test {
  protected:
    Grid grid;

    void SetUp() override {
        grid = grid_open(readable_font().data(), 10, 3);
        ASSERT_NE(grid.ctx, nullptr);
    }
    void TearDown() override {
        grid_close(grid);
    }

    // The cells of [from, to) on the page from start, as "row,column"
    // each, after drawing the page; the page end goes to *end.
    std::vector<SDL_Rect> cells(const std::string &text, Sint32 start, Sint32 from, Sint32 to,
                                Sint32 *end = nullptr) {
        SDL_MemSpan span = span_over(text);
        Sint32 first = start;
        layout_page(grid.ctx, &span, &first, nullptr);
        SDL_Rect rects[64];
        int n = layout_cells(grid.ctx, &span, &start, end, NULL, from, to, rects, 64);
        return std::vector<SDL_Rect>(rects, rects + n);
    }

    std::string read(const std::vector<SDL_Rect> &rects) {
        std::string shown;
        for (const SDL_Rect &r : rects)
            shown += grid_cell(grid.ctx, r.x / CHARACTRON_CELL_W, r.y / CHARACTRON_CELL_H);
        return shown;
    }

    static std::string places(const std::vector<SDL_Rect> &rects) {
        std::string out;
        for (const SDL_Rect &r : rects)
            out += (out.empty() ? "" : " ") + std::to_string(r.y / CHARACTRON_CELL_H) + "," +
                   std::to_string(r.x / CHARACTRON_CELL_W);
        return out;
    }
};

TEST_F(LayoutCells, Examples) {
    const struct {
        const char *name;
        std::string text, stretch;
        std::string shown, places;
    } cases[] = {
        {"a word", "hello world", "hello", "hello", "0,0 0,1 0,2 0,3 0,4"},
        {"over a space and a wrap", "hello world", "o w", "o w", "0,4 0,5 1,0"},
        {"a space that wraps takes no cell", "123456789 x", "9 x", "9x", "0,8 1,0"},
        {"a line feed takes no cell", "ab\ncd", "b\nc", "bc", "0,1 1,0"},
        {"tab and CR take none", "a\tb\rc d", "a\tb\rc", "abc", "0,0 0,1 0,2"},
        {"wide glyphs, both halves", "ab " + ONE + TWO, ONE + TWO, ONE + "+" + TWO + "+",
         "0,3 0,4 0,5 0,6"},
        {"wide glyphs wrapped", "12345678 " + ONE, ONE, ONE + "+", "1,0 1,1"},
        {"inside a word wider than a line", "ab cdefghijklmn", "ijkl", "ijkl", "0,9 1,0 1,1 1,2"},
        {"a zero width space inside", "wo\xE2\x80\x8Brd", "wo\xE2\x80\x8Brd", "word",
         "0,0 0,1 0,2 0,3"},
        {"nothing of it on the page", "a\nb\nc\nd", "d", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sint32 from = (Sint32)c.text.find(c.stretch);
        std::vector<SDL_Rect> rects = cells(c.text, 0, from, from + (Sint32)c.stretch.size());
        EXPECT_EQ(read(rects), c.shown);
        EXPECT_EQ(places(rects), c.places);
    }
}

// Right to left: the right half of a wide glyph lands left of its left half.
TEST_F(LayoutCells, RightToLeft) {
    grid.ctx->direction = -1;
    std::string text = "ab " + ONE;
    std::vector<SDL_Rect> rects = cells(text, 0, 0, (Sint32)text.size());
    EXPECT_EQ(read(rects), "ab " + ONE + "+");
    EXPECT_EQ(places(rects), "0,9 0,8 0,7 0,6 0,5");
}

// Random pages of every kind of step, as designed and with reflow: each
// character drawn is found by its own bytes, in its own cells and no other,
// and the page ends where layout_page (layout_page_reflow) ends it.
TEST_F(LayoutCells, EveryCharacterOfRandomPages) {
    std::mt19937 rng(5);
    const std::vector<std::string> pieces = {
        "a",  "b",  "xyz",  "abcdefghijkl", ONE,    TWO,       " ", " ", "\n", "\t",
        "\r", "\f", "\x01", "\xE2\x80\x8B", "\x80", "\xC3\xA9"};
    for (int round = 0; round < 300; round++) {
        std::string text;
        for (int i = 0, n = 1 + (int)(rng() % 30); i < n; i++)
            text += pieces[rng() % pieces.size()];
        grid.ctx->direction = round % 5 == 4 ? -1 : 0;
        /* Lines of up to 6 cells are hard-wrapped on this grid of 10. */
        ReflowBreaks wrapped = {(Sint32)text.size(), 6, 1, 0, 0, round % 4 == 1};
        const ReflowBreaks *breaks = round % 2 ? &wrapped : nullptr;
        SCOPED_TRACE(::testing::PrintToString(text) +
                     (grid.ctx->direction ? " right to left" : "") + (breaks ? " reflowed" : ""));
        SDL_MemSpan span = span_over(text);
        Sint32 start = 0, end = span.length, cells_end = span.length;
        grid.ctx->flags = 0;
        layout_page_reflow(grid.ctx, &span, &start, &end, breaks);
        grid.ctx->flags = CHARACTRON_DRAW;
        layout_page_steps_reflow(grid.ctx, &span, &start, nullptr, breaks);
        std::vector<std::string> lines = grid_lines(grid.ctx);
        std::set<std::pair<int, int>> noted;
        for (Uint32 at = 0, next; at < text.size(); at = next) {
            next = at;
            Sint32 cp = utf8_next(span.data, &next, (Uint32)text.size());
            if (cp < 0)
                break;
            Uint32 lead = next - 1;
            while (lead > at && ((Uint8)text[lead] & 0xC0) == 0x80)
                lead--;
            SDL_Rect rects[8];
            cells_end = span.length;
            int n = layout_cells(grid.ctx, &span, &start, &cells_end, breaks, (Sint32)lead,
                                 (Sint32)next, rects, 8);
            ASSERT_EQ(cells_end, end);
            std::string shown = read(std::vector<SDL_Rect>(rects, rects + n));
            if (cp == ' ' || (breaks && (cp == '\n' || cp == '\t' || cp == '\r'))) {
                EXPECT_TRUE(shown == "" || shown == " ") << "space or break at " << lead;
                continue;
            }
            if (n == 0)
                continue; // not drawn, or not on this page
            std::string own = text.substr(lead, next - lead);
            EXPECT_EQ(shown, n == 2 ? own + "+" : own) << "at " << lead;
            for (int k = 0; k < n; k++)
                EXPECT_TRUE(noted.insert({rects[k].y, rects[k].x}).second) << "cell twice";
        }
        // Every cell drawn on the page belongs to a character.
        size_t drawn = 0;
        for (int row = 0; row < grid.ctx->rows; row++)
            for (int column = 0; column < grid.ctx->columns; column++)
                drawn += grid_cell(grid.ctx, column, row) != " ";
        EXPECT_EQ(drawn, noted.size());
    }
}

// Inverting a cell swaps ink and paper in it and touches no other pixel.
TEST_F(LayoutCells, Invert) {
    SDL_Color ink = {200, 0, 0, 0}, paper = {0, 0, 90, 0};
    charactron_setcolor(grid.ctx, 1, ink);
    charactron_setcolor(grid.ctx, 0, paper);
    std::string text = "ab cd";
    SDL_MemSpan span = span_over(text);
    Sint32 start = 0;
    layout_page(grid.ctx, &span, &start, nullptr);
    SDL_Surface *canvas = grid.ctx->canvas;
    std::vector<Uint16> before((Uint16 *)canvas->pixels,
                               (Uint16 *)canvas->pixels + canvas->h * canvas->pitch / 2);
    SDL_Rect cells[] = {{8, 0, 8, 16}, {16, 0, 8, 16}, {(Sint16)(canvas->w - 4), 16, 8, 16}};
    charactron_invert_cells(grid.ctx, cells, 3);
    Uint16 ink_pixel = (Uint16)SDL_MapRGB(canvas->format, 200, 0, 0);
    Uint16 paper_pixel = (Uint16)SDL_MapRGB(canvas->format, 0, 0, 90);
    for (int y = 0; y < canvas->h; y++)
        for (int x = 0; x < canvas->w; x++) {
            Uint16 was = before[y * canvas->pitch / 2 + x];
            Uint16 now = ((Uint16 *)canvas->pixels)[y * canvas->pitch / 2 + x];
            bool inside = (y < 16 && x >= 8 && x < 24) || (y >= 16 && y < 32 && x >= canvas->w - 4);
            ASSERT_TRUE(was == ink_pixel || was == paper_pixel);
            ASSERT_EQ(now, inside ? (was == ink_pixel ? paper_pixel : ink_pixel) : was)
                << x << "," << y;
        }
}

} // namespace
