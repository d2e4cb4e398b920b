// The character grid on the real SDL (dummy video driver), checked pixel by
// pixel against the bitmaps of unifont.hex.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/font_support.h"
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"

namespace {

// Code points up to U+FFFF that have no bitmap in unifont.hex; the test of missing glyphs asserts
// this before it relies on it.
const Uint32 ABSENT[] = {0xD800, 0xE000, 0xF8FF, 0xFFFF};

// Returns a copy, so a snapshot taken before a call stays as it was while the canvas changes. It
// spans pitch * h bytes, so a stray write into the padding at the end of a row also shows up in a
// comparison.
std::vector<Uint8> canvas_bytes(const Charactron *ctx) {
    const Uint8 *p = (const Uint8 *)ctx->canvas->pixels;
    return std::vector<Uint8>(p, p + ctx->canvas->pitch * ctx->canvas->h);
}

class GridTest : public StandardGridTest {
  protected:
    // Uses at() so that a code point absent from unifont.hex throws and fails the test instead of
    // passing as an empty glyph.
    const HexGlyph &hex(Uint32 cp) {
        return unifont_hex().at(cp);
    }
};

TEST_F(GridTest, OpensOnStandardDisplayWithWhiteCanvas) {
    charactron_free(ctx);
    testing::internal::CaptureStderr();
    ctx = charactron_open(build_font().data(), nullptr);
    // Reading the captured text also ends the capture, so it comes before the ASSERT below, which
    // could leave the test with stderr still redirected.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (45,24)\n");
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->display, SDL_GetVideoSurface());
    // The grid keeps the caller's pointer, and its glyph surface points into the same bytes, so a
    // font has to outlive every grid opened on it.
    EXPECT_EQ(ctx->font, build_font().data());
    EXPECT_EQ(ctx->canvas->w, 360);
    EXPECT_EQ(ctx->canvas->h, 396);
    EXPECT_EQ(ctx->canvas->format->BitsPerPixel, 16);
    EXPECT_EQ(ctx->glyphs->pixels, build_font().data() + CHARACTRON_SHEET);
    EXPECT_EQ(ctx->columns, 45);
    EXPECT_EQ(ctx->rows, 24);
    EXPECT_EQ(ctx->direction, 0);
    EXPECT_EQ(ctx->flags, CHARACTRON_DRAW);
    EXPECT_EQ(ctx->column, 0);
    EXPECT_EQ(ctx->row, 0);
    EXPECT_EQ(ctx->cells_left, 45);
    EXPECT_EQ(ctx->paper, white);
    // Goes over pixels rather than cells because 24 rows of 16 pixels end at y 383, and the 12
    // pixel rows below them must be white too.
    for (int y = 0; y < ctx->canvas->h; ++y)
        for (int x = 0; x < ctx->canvas->w; ++x)
            ASSERT_EQ(surface_pixel(ctx->canvas, x, y), white) << x << "," << y;
}

TEST_F(GridTest, OpensOnANamedDisplayInItsFormat) {
    SDL_Surface *other =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 100, 50, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(other, nullptr);
    testing::internal::CaptureStderr();
    Charactron *small = charactron_open(build_font().data(), other);
    // The canvas is 3/2 of the display, 150 x 75, and only whole cells count: 150 / 8 gives 18
    // columns and 75 / 16 gives 4 rows.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (18,4)\n");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->display, other);
    EXPECT_EQ(small->canvas->w, 150);
    EXPECT_EQ(small->canvas->h, 75);
    EXPECT_EQ(small->canvas->format->BitsPerPixel, 32);
    EXPECT_EQ(small->canvas->format->Rmask, 0xFF0000u);
    charactron_free(small);
    SDL_FreeSurface(other);
}

TEST_F(GridTest, RefusesDisplaysOutsideTheGridRange) {
    // 5 pixels give no column; 680 give 127, the most cells_left can count.
    for (int width : {5, 6, 680, 683}) {
        SCOPED_TRACE(width);
        SDL_Surface *other =
            SDL_CreateRGBSurface(SDL_SWSURFACE, width, 40, 16, 0xF800, 0x7E0, 0x1F, 0);
        ASSERT_NE(other, nullptr);
        Charactron *grid = open_quietly(build_font().data(), other);
        // Width 6 gives a canvas of 9 pixels and so one column, the least accepted; 683 gives 2049
        // / 2 = 1024 pixels and 128 columns, one too many. The height of 40 gives 3 rows each
        // time, so only the width decides.
        if (width == 5 || width == 683) {
            EXPECT_EQ(grid, nullptr);
        } else {
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->columns, width * 3 / 2 / 8);
            EXPECT_EQ(grid->cells_left, grid->columns);
            EXPECT_EQ(grid->column, 0);
        }
        // For the refused widths this passes null, which charactron_free has to accept. The grid
        // goes before the surface because it still points to it as its display.
        charactron_free(grid);
        SDL_FreeSurface(other);
    }
}

TEST_F(GridTest, RefusesANullFont) {
    EXPECT_EQ(charactron_open(nullptr, display), nullptr);
    // Nothing to compare here: the check is that freeing null returns at all.
    charactron_free(nullptr);
}

TEST_F(GridTest, GlyphInkIsWhereTheHexSays) {
    // Narrow glyphs from several sheet rows, byte columns 0 and 249..255
    // included, and wide glyphs whose halves sit in both sheet regions.
    const Uint32 cps[] = {0x41,   0x67,   0xE9,   0x100,  0x416,  0x5D0,  0x378, 0x20AC,
                          0xF9,   0xFA,   0xFB,   0xFC,   0xFD,   0xFE,   0xFF,  0x4E00,
                          0x4EFF, 0xAC00, 0xFF21, 0x2603, 0xFFFD, 0x1FFF, 0x0020};
    for (Uint32 cp : cps) {
        SCOPED_TRACE(cp);
        charactron_clear(ctx);
        place(7, 5);
        // 1 for a glyph of two cells, else 0, so it can be added to columns: from column 7 a
        // narrow glyph ends at 8 with 37 cells left, a wide one at 9 with 36.
        int wide = hex(cp).width == 16;
        ASSERT_EQ(charactron_putc(ctx, (Sint32)cp), 0);
        EXPECT_EQ(ctx->column, 8 + wide);
        EXPECT_EQ(ctx->cells_left, 45 - 8 - wide);
        EXPECT_TRUE(shows(7, 5, cp));
        if (wide) {
            EXPECT_TRUE(shows(8, 5, cp, 8));
        }
        // The cells before, after, above and below must still be paper, which catches ink drawn
        // outside the glyph's own cells.
        EXPECT_TRUE(cell_is(ctx, 6, 5, white));
        EXPECT_TRUE(cell_is(ctx, 8 + wide, 5, white));
        EXPECT_TRUE(cell_is(ctx, 7, 4, white));
        EXPECT_TRUE(cell_is(ctx, 7, 6, white));
    }
}

TEST_F(GridTest, LastSheetColumnsAreDrawnWhole) {
    // Each of U+00F9..U+00FF side by side, at byte columns 249..255 of its sheet row.
    for (Uint32 cp = 0xF9; cp <= 0xFF; ++cp)
        ASSERT_EQ(charactron_putc(ctx, (Sint32)cp), 0);
    // Checked in a second pass, once all seven are drawn, so that a glyph spilling over an earlier
    // neighbour is noticed.
    for (Uint32 cp = 0xF9; cp <= 0xFF; ++cp)
        EXPECT_TRUE(shows((int)(cp - 0xF9), 0, cp));
}

TEST_F(GridTest, ColouredInkAndPaper) {
    SDL_Color red = {255, 0, 0, 0};
    SDL_Color blue = {0, 0, 255, 0};
    Uint32 red_pixel = SDL_MapRGB(ctx->canvas->format, 255, 0, 0);
    Uint32 blue_pixel = SDL_MapRGB(ctx->canvas->format, 0, 0, 255);

    EXPECT_EQ(charactron_setcolor(ctx, 1, red), 0);
    ASSERT_EQ(charactron_putc(ctx, 'A'), 0);
    EXPECT_TRUE(shows(0, 0, 'A', 0, red_pixel, white));

    EXPECT_EQ(charactron_setcolor(ctx, 0, blue), 0);
    EXPECT_EQ(ctx->paper, blue_pixel);
    EXPECT_TRUE(cell_is(ctx, 5, 5, white)) << "new paper shows only after a clear";
    EXPECT_TRUE(shows(0, 0, 'A', 0, red_pixel, white));

    charactron_clear(ctx);
    EXPECT_TRUE(cell_is(ctx, 0, 0, blue_pixel));
    EXPECT_TRUE(cell_is(ctx, 44, 23, blue_pixel));
    // The bottom right pixel lies below the last text row, so this shows that a clear fills the
    // whole canvas and not just the cells.
    EXPECT_EQ(surface_pixel(ctx->canvas, 359, 395), blue_pixel);
    ASSERT_EQ(charactron_putc(ctx, 0x4E00), 0);
    EXPECT_TRUE(shows(0, 0, 0x4E00, 0, red_pixel, blue_pixel));
    EXPECT_TRUE(shows(1, 0, 0x4E00, 8, red_pixel, blue_pixel));
}

TEST_F(GridTest, OtherSelectorsChangeNoColour) {
    SDL_Color green = {0, 255, 0, 0};
    Uint32 paper = ctx->paper;
    EXPECT_EQ(charactron_setcolor(ctx, 2, green), -1);
    EXPECT_EQ(charactron_setcolor(ctx, -1, green), -1);
    EXPECT_EQ(ctx->paper, paper);
    // The paper can be read from the context, but the ink is checked by drawing: the glyph must
    // still come out in the default colours.
    ASSERT_EQ(charactron_putc(ctx, 'W'), 0);
    EXPECT_TRUE(shows(0, 0, 'W'));
}

TEST_F(GridTest, WideGlyphLeftToRight) {
    place(10, 3);
    ASSERT_EQ(charactron_putc(ctx, 0xAC00), 0);
    EXPECT_TRUE(shows(10, 3, 0xAC00, 0));
    EXPECT_TRUE(shows(11, 3, 0xAC00, 8));
    EXPECT_EQ(ctx->column, 12);
    EXPECT_EQ(ctx->cells_left, 45 - 12);
}

TEST_F(GridTest, WideGlyphRightToLeft) {
    ctx->direction = -1;
    charactron_clear(ctx);
    EXPECT_EQ(ctx->column, 44);
    EXPECT_EQ(ctx->cells_left, 45);
    ASSERT_EQ(charactron_putc(ctx, 0x4E00), 0);
    // Right to left, the halves follow the writing direction: the first 8 pixel columns of the
    // glyph go in cell 44 and the last 8 in cell 43. The cursor then stands at 42 with 43 cells
    // left, as cells 0 to 42 are free.
    EXPECT_TRUE(shows(44, 0, 0x4E00, 0));
    EXPECT_TRUE(shows(43, 0, 0x4E00, 8));
    EXPECT_EQ(ctx->column, 42);
    EXPECT_EQ(ctx->cells_left, 43);
    ASSERT_EQ(charactron_putc(ctx, 'A'), 0);
    EXPECT_TRUE(shows(42, 0, 'A'));
    EXPECT_EQ(ctx->column, 41);
    ASSERT_EQ(charactron_newline(ctx), 0);
    EXPECT_EQ(ctx->column, 44);
    EXPECT_EQ(ctx->row, 1);
    EXPECT_EQ(ctx->cells_left, 45);
}

TEST_F(GridTest, WideGlyphWithOneCellLeftIsRefused) {
    // Runs once drawing and once only measuring, since both must refuse at the same place for a
    // measured line to match the drawn one.
    for (Uint32 flags : {CHARACTRON_DRAW, 0u}) {
        SCOPED_TRACE(flags);
        ctx->flags = flags;
        place(44, 2);
        std::vector<Uint8> before = canvas_bytes(ctx);
        EXPECT_EQ(charactron_putc(ctx, 0x4E00), -1);
        EXPECT_EQ(ctx->column, 44);
        EXPECT_EQ(ctx->cells_left, 1);
        EXPECT_EQ(canvas_bytes(ctx), before);
        // The refusal used nothing up, so a narrow glyph still fits in the last cell. After it the
        // column is 45, one past the end, and even a narrow glyph is refused.
        EXPECT_EQ(charactron_putc(ctx, 'x'), 0);
        EXPECT_EQ(ctx->cells_left, 0);
        EXPECT_EQ(charactron_putc(ctx, 'x'), -1);
        EXPECT_EQ(ctx->column, 45);
    }
}

TEST_F(GridTest, MissingGlyphDrawsReplacementInOneCell) {
    // Surrogates, private use, a noncharacter, and values beyond the font.
    std::vector<Uint32> cps(std::begin(ABSENT), std::end(ABSENT));
    // Bit 0x10000 of a glyph code selects the right halves in the sheet, so a character value this
    // large must become U+FFFD before it is used as a glyph code.
    cps.insert(cps.end(), {0x10000, 0x1F600, 0x10FFFF, 0x1FFFFF});
    for (Uint32 cp : cps) {
        SCOPED_TRACE(cp);
        if (cp <= 0xFFFF) {
            ASSERT_EQ(unifont_hex().count(cp), 0u);
        }
        charactron_clear(ctx);
        place(20, 1);
        ASSERT_EQ(charactron_putc(ctx, (Sint32)cp), 0);
        EXPECT_EQ(ctx->column, 21);
        EXPECT_EQ(ctx->cells_left, 24);
        EXPECT_TRUE(shows(20, 1, 0xFFFD));
        EXPECT_TRUE(cell_is(ctx, 21, 1, white));
    }
}

TEST_F(GridTest, MissingGlyphUsesOneCellEvenWhenReplacementIsWide) {
    std::vector<Uint8> font = build_font();
    // The wide table holds one bit per code point, lowest bit first: U+FFFD is bit 5 of byte
    // 0x1FFF. The change is made in a copy, so the font shared by the other tests keeps its narrow
    // U+FFFD.
    font[CHARACTRON_WIDE_TABLE + (0xFFFD >> 3)] |= 1 << (0xFFFD & 7);
    Uint32 right = 0xFFFD ^ 0x10000;
    // Each block of 256 codes takes 16 sheet rows of 256 bytes. The right half's code is 0x1FFFD,
    // so its rows start at 0x1FF * 16 = 8176, in byte column 0xFD. A 0 bit is ink, so zero bytes
    // make the half solid.
    for (int r = 0; r < 16; ++r)
        font[CHARACTRON_SHEET + ((right >> 8) * 16 + r) * 256 + (right & 0xFF)] = 0x00;
    open(font.data());

    ASSERT_EQ(charactron_putc(ctx, 0xD800), 0);
    EXPECT_EQ(ctx->column, 1);
    EXPECT_TRUE(shows(0, 0, 0xFFFD));
    EXPECT_TRUE(cell_is(ctx, 1, 0, white));

    ASSERT_EQ(charactron_putc(ctx, 0xFFFD), 0);
    EXPECT_EQ(ctx->column, 3) << "U+FFFD itself is present and now wide";
    EXPECT_TRUE(shows(1, 0, 0xFFFD));
    EXPECT_TRUE(cell_is(ctx, 2, 0, black)) << "its right half, all ink in this font";
}

TEST_F(GridTest, NewlineMovesDownUntilTheLastRow) {
    ASSERT_EQ(charactron_putc(ctx, 'A'), 0);
    ASSERT_EQ(charactron_newline(ctx), 0);
    EXPECT_EQ(ctx->row, 1);
    EXPECT_EQ(ctx->column, 0);
    EXPECT_EQ(ctx->cells_left, 45);
    EXPECT_TRUE(shows(0, 0, 'A')) << "the old line keeps its pixels";

    // The cursor is already on row 1, so 22 more newlines bring it to row 23, the last.
    for (int row = 2; row < 24; ++row)
        ASSERT_EQ(charactron_newline(ctx), 0);
    EXPECT_EQ(ctx->row, 23);
    ASSERT_EQ(charactron_putc(ctx, 'B'), 0);
    // A newline on the last row neither scrolls nor returns to the line start; row, column and
    // cells left stay as 'B' left them.
    EXPECT_EQ(charactron_newline(ctx), -1);
    EXPECT_EQ(ctx->row, 23);
    EXPECT_EQ(ctx->column, 1);
    EXPECT_EQ(ctx->cells_left, 44);
}

TEST_F(GridTest, ClearWhileMeasuringTouchesNoPixel) {
    ASSERT_EQ(charactron_putc(ctx, 'A'), 0);
    // Leaves row 0 so that the clear below has a row to reset as well as a column.
    ASSERT_EQ(charactron_newline(ctx), 0);
    ctx->flags = 0;
    std::vector<Uint8> before = canvas_bytes(ctx);
    ASSERT_EQ(charactron_putc(ctx, 0x4E00), 0);
    EXPECT_EQ(ctx->column, 2);
    EXPECT_EQ(charactron_clear(ctx), 0);
    EXPECT_EQ(canvas_bytes(ctx), before);
    EXPECT_EQ(ctx->row, 0);
    EXPECT_EQ(ctx->column, 0);
    EXPECT_EQ(ctx->cells_left, 45);

    ctx->direction = -1;
    charactron_clear(ctx);
    EXPECT_EQ(ctx->column, 44);
    EXPECT_EQ(canvas_bytes(ctx), before);
}

TEST_F(GridTest, PresentCoversTheWholeDisplay) {
    SDL_Color blue = {0, 0, 255, 0};
    charactron_setcolor(ctx, 0, blue);
    charactron_clear(ctx);
    // Green is neither the paper nor the ink, so any display pixel that the present fails to cover
    // stands out.
    SDL_FillRect(display, nullptr, SDL_MapRGB(display->format, 0, 255, 0));
    std::vector<Uint8> before = canvas_bytes(ctx);

    charactron_present(ctx);

    Uint32 blue_pixel = SDL_MapRGB(display->format, 0, 0, 255);
    for (int y = 0; y < display->h; ++y)
        for (int x = 0; x < display->w; ++x)
            ASSERT_EQ(surface_pixel(display, x, y), blue_pixel) << x << "," << y;
    // Presenting only reads the canvas, so drawing can go on from it afterwards.
    EXPECT_EQ(canvas_bytes(ctx), before);
}

TEST_F(GridTest, PresentShowsTheCanvasScaled) {
    // A solid block of ink at canvas cells 3..5 of row 3 lands at display
    // x 16..31, y 32..42 after scaling by 2/3.
    SDL_Rect block = {24, 48, 24, 16};
    SDL_FillRect(ctx->canvas, &block, black);
    charactron_present(ctx);
    Uint32 display_black = SDL_MapRGB(display->format, 0, 0, 0);
    Uint32 display_white = SDL_MapRGB(display->format, 255, 255, 255);
    // The samples lie well away from the block's edges, where scaling may blend or round: display
    // pixel (24,37) falls near canvas (36,55), inside the block, and (200,200) near (300,300), far
    // outside.
    EXPECT_EQ(surface_pixel(display, 24, 37), display_black);
    EXPECT_EQ(surface_pixel(display, 5, 5), display_white);
    EXPECT_EQ(surface_pixel(display, 200, 200), display_white);
}

TEST(GridOpenTest, NeedsADisplayOrAVideoSurface) {
    // Shutting SDL down removes the video surface that charactron_open falls back on when the
    // display is null, so nothing is left to open on.
    SDL_Quit();
    ASSERT_EQ(SDL_GetVideoSurface(), nullptr);
    EXPECT_EQ(charactron_open(build_font().data(), nullptr), nullptr);
}

} // namespace
