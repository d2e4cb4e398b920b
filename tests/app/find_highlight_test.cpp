/*
 * Tests how a found match is marked on a laid-out page, and how a typed page number or percentage
 * becomes a page. The fixture paginates a text, draws a page, keeps its pixels, then searches and
 * highlights on the same canvas and compares the two pictures. The page must therefore be laid out
 * before the highlight is asked for. The go-to test needs no window, only a page table made by
 * hand.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "app/find/book_search.h"
#include "app/reading/go_to.h"
#include "app_window.h"
#include "text_engine/charactron_record.h"

namespace {

/* The canvas as it stands, pixel by pixel. */
std::vector<Uint32> canvas_pixels(const Charactron *ctx) {
    SDL_Surface *canvas = ctx->canvas;
    std::vector<Uint32> pixels;
    for (int y = 0; y < canvas->h; y++)
        for (int x = 0; x < canvas->w; x++) {
            // Rows are pitch bytes apart, which can be more than the width times the pixel size.
            const Uint8 *p = (const Uint8 *)canvas->pixels + y * canvas->pitch +
                             x * canvas->format->BytesPerPixel;
            Uint32 pixel = 0;
            // Copies only the bytes a pixel has; the rest of the Uint32 stays 0, so pixels can be
            // compared as whole values.
            memcpy(&pixel, p, canvas->format->BytesPerPixel);
            pixels.push_back(pixel);
        }
    return pixels;
}

// Both ends count: columns 18 to 24 are seven cells.
struct Cells {
    int row, first, last; /* columns first..last of row */
};

class FindHighlight : public AppWindow {
  protected:
    std::string text;
    Sint32 *pages = nullptr;
    SDL_MemSpan span = {};

    void TearDown() override {
        // The table comes from paginate and is released here, before the base class takes its own
        // things down.
        free(pages);
        AppWindow::TearDown();
    }

    void book(const std::string &t) {
        text = t;
        // The span points into text and owns nothing, so it is set after the assignment, and text
        // must not change while the span is in use.
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
        free(pages);
        pages = paginate(ctx, &span);
        ASSERT_NE(pages, nullptr);
    }

    /* The page with the match shown, against the page drawn as designed:
     * the given cells with ink and paper swapped, every other pixel equal. */
    void expect_shown(Sint32 page, const std::string &needle, const std::vector<Cells> &cells) {
        Sint32 start = pages[page];
        layout_page(ctx, &span, &start, NULL);
        std::vector<Uint32> designed = canvas_pixels(ctx);
        FindMatch match;
        // The forward search is given the page before, or the last page when page is 1, so that it
        // comes round to the page under test.
        ASSERT_TRUE(find_match_in_book(pages, &span, page > 1 ? page - 1 : pages[0], needle.c_str(),
                                       FIND_FORWARD, &match));
        int expected = 0;
        for (const Cells &c : cells)
            expected += c.last - c.first + 1;
        EXPECT_EQ(find_highlight(ctx, &span, pages, page, NULL, &match), expected);
        std::vector<Uint32> shown = canvas_pixels(ctx);
        // Takes any pixel that is not paper as the ink, which holds only for pages drawn in two
        // colours.
        Uint32 paper = ctx->paper, ink = paper;
        for (Uint32 pixel : designed)
            if (pixel != paper)
                ink = pixel;
        ASSERT_NE(ink, paper) << "the page shows no ink";
        int width = ctx->canvas->w, differing = 0;
        for (size_t i = 0; i < shown.size(); i++) {
            int column = (int)(i % width) / 8, row = (int)(i / width) / 16;
            bool inside = false;
            for (const Cells &c : cells)
                inside |= row == c.row && column >= c.first && column <= c.last;
            Uint32 want = inside ? (designed[i] == paper ? ink : paper) : designed[i];
            differing += shown[i] != want;
        }
        EXPECT_EQ(differing, 0) << "pixels not as the designed page with the cells inverted";
    }
};

TEST_F(FindHighlight, AWord) {
    // The 18 characters before the name fill columns 0 to 17, so its seven letters take 18 to 24.
    // The needle's small n also has to match the capital.
    book("Page one tells of Natasha, who went out.");
    expect_shown(1, "natasha", {{0, 18, 24}});
}

TEST_F(FindHighlight, APhraseOverALineBreakWithItsSpaces) {
    /* "tired" ends the first line; "that she" starts the second. */
    book(std::string(39, 'x') + " tired\nthat she slept.");
    expect_shown(1, "TIRED THAT SHE", {{0, 40, 44}, {1, 0, 7}});
}

TEST_F(FindHighlight, WideGlyphsAndColours) {
    SDL_Color ink = {255, 255, 0, 0}, paper = {0, 0, 128, 0};
    charactron_setcolor(ctx, 1, ink);
    charactron_setcolor(ctx, 0, paper);
    // Each of these characters is three bytes but two cells wide: three take columns 0 to 5, the
    // space 6, and the three searched for 7 to 12.
    book("\xE7\xAC\xAC\xE4\xB8\x80\xE5\x9B\x9E \xE7\xBA\xA2\xE6\xA5\xBC\xE6\xA2\xA6");
    expect_shown(1, "\xE7\xBA\xA2\xE6\xA5\xBC\xE6\xA2\xA6", {{0, 7, 12}});
}

TEST_F(FindHighlight, OnlyTheCellsOnItsOwnPage) {
    std::string page1;
    for (int row = 0; row < 24; row++)
        page1 += "line " + std::to_string(row) + "\n";
    book(page1 + "end of the book");
    ASSERT_EQ(pages[0], 2);
    /* "23" is the last line of the first page; "end" opens the second. */
    expect_shown(1, "23 end", {{23, 5, 6}});
}

TEST_F(FindHighlight, NoneWhenThePageEndsElsewhere) {
    book("one two three four");
    // This table has page 2 start at byte 4, while the layout from 0 runs on past it. The
    // highlight must then return -1 and leave the canvas as it was.
    Sint32 wrong[] = {2, 0, 4};
    Sint32 start = 0;
    layout_page(ctx, &span, &start, NULL);
    std::vector<Uint32> designed = canvas_pixels(ctx);
    FindMatch match = {0, 3};
    EXPECT_EQ(find_highlight(ctx, &span, wrong, 1, NULL, &match), -1);
    EXPECT_EQ(canvas_pixels(ctx), designed);
}

TEST(GoTo, PagesAndPercentages) {
    /* Ten pages of ten bytes each, in a book of 100 bytes. */
    std::vector<Sint32> pages = {10};
    for (Sint32 p = 0; p < 10; p++)
        pages.push_back(p * 10);
    const struct {
        const char *typed;
        Sint32 page;
    } cases[] = {
        {"3", 3},     {"10", 10},   {"11", 10},  {"0", 1},   {"99999999999999", 10},
        {"50%", 6},   {"0%", 1},    {"9%", 1},   {"10%", 2}, {"99%", 10},
        {"100%", 10}, {"250%", 10}, {"007%", 1}, {"55%", 6}, {"99999999999%", 10},
    };
    // A percentage is taken of the book's bytes: 55% is byte 55, on page 6, which holds 50 to 59.
    // Numbers out of range, even those too long for a Sint32, end at the first or last page.
    for (const auto &c : cases)
        EXPECT_EQ(go_to_page(c.typed, pages.data(), 100), c.page) << c.typed;
    // A percent sign needs a digit before it and ends the entry, so nothing is accepted after it.
    EXPECT_TRUE(go_to_accepts("", '5'));
    EXPECT_FALSE(go_to_accepts("", '%'));
    EXPECT_TRUE(go_to_accepts("5", '%'));
    EXPECT_FALSE(go_to_accepts("5%", '0'));
    EXPECT_FALSE(go_to_accepts("5%", '%'));
    EXPECT_FALSE(go_to_accepts("5", 'x'));
}

} // namespace
