// Whole cells: the grid a display holds at each font size, the fast present
// (present_whole) against the plain one (one fill per canvas pixel) in every
// display format and size, a page of only ink and paper, and a context made
// anew for another grid against one opened there.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/display_formats.h"
#include "tests/text_engine/font_support.h"
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/present_whole.h"

namespace {

// Returns null when the open is refused, otherwise a context the caller must free. What the open
// prints to stderr goes to said, or is dropped when said is null. GoogleTest allows one stderr
// capture at a time, so this must not be called while a test has its own capture running.
Charactron *open_sized_quietly(SDL_Surface *display, int size, int status,
                               std::string *said = nullptr) {
    testing::internal::CaptureStderr();
    Charactron *ctx = charactron_open_sized(build_font().data(), display, size, status);
    std::string err = testing::internal::GetCapturedStderr();
    if (said)
        *said = err;
    return ctx;
}

// The caller owns the surface and frees it with SDL_FreeSurface; null means SDL could not make it.
SDL_Surface *surface_of(const Format &f, int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.bits, f.r, f.g, f.b, f.a);
}

// Copies the visible bytes of each row and steps by pitch, so that the padding at a row's end
// never enters a comparison. 333 pixels of 24 bits take 999 bytes, which SDL pads to a multiple of
// four; the tests fill that padding with noise that differs between surfaces.
std::vector<Uint8> pixels_of(const SDL_Surface *s) {
    std::vector<Uint8> out;
    size_t row = (size_t)s->w * s->format->BytesPerPixel;
    for (int y = 0; y < s->h; y++) {
        const Uint8 *p = (const Uint8 *)s->pixels + (size_t)y * s->pitch;
        out.insert(out.end(), p, p + row);
    }
    return out;
}

// The same seed gives the same text on every platform, since the standard fixes the output of
// mt19937 and the word is picked by a plain remainder. The words mix one-, two- and three-byte
// UTF-8 with line feeds, and 3000 of them come to far more than the 900 cells of a 50 by 18 grid.
std::string prose(unsigned seed) {
    static const char *const WORDS[] = {
        "the", "Prince", "said",   "\xE4\xB8\xAD\xE6\x96\x87", "war", "peace", "\xC3\xA9t\xC3\xA9",
        "\n",  "and",    "Natasha"};
    std::mt19937 random(seed);
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += WORDS[random() % (sizeof WORDS / sizeof WORDS[0])];
        text += ' ';
    }
    return text;
}

// Lays out one page from the first byte of the text, whatever was laid out before: start is local
// and its final value is dropped. The cast is there because the span's data pointer is not const.
void lay_out(Charactron *ctx, const std::string &text) {
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    Sint32 start = 0;
    layout_page(ctx, &span, &start, NULL);
}

// What is asked for, then what must come out. rows leaves out the separate status row, and an
// origin is half of what the cells leave over: 1000 pixels at size 2 hold 62 cells of 16, 992 in
// all, so origin_x is 4. Where the cells are larger than the display it is negative: (20 - 2 * 64)
// / 2 = -54.
struct GridCase {
    int width, height, size, status;
    int columns, rows, origin_x, origin_y;
};

class WholeCellGrid : public testing::TestWithParam<GridCase> {};

TEST_P(WholeCellGrid, HoldsAsManyWholeCellsAsTheDisplayWithTheMarginCentred) {
    const GridCase &c = GetParam();
    ASSERT_NE(standard_display(), nullptr);
    SDL_Surface *display = surface_of(FORMATS[0], c.width, c.height);
    ASSERT_NE(display, nullptr);
    std::string said;
    Charactron *ctx = open_sized_quietly(display, c.size, c.status, &said);
    ASSERT_NE(ctx, nullptr);
    // The whole output is compared, so a second message from the open would fail here too.
    EXPECT_EQ(said,
              "Display is (" + std::to_string(c.columns) + "," + std::to_string(c.rows) + ")\n");
    EXPECT_EQ(charactron_columns(ctx), c.columns);
    EXPECT_EQ(charactron_rows(ctx), c.rows);
    EXPECT_EQ(ctx->origin_x, c.origin_x);
    EXPECT_EQ(ctx->origin_y, c.origin_y);
    // The canvas is not scaled: a cell takes 8 by 16 canvas pixels at any size. Its height counts
    // the status row, which rows does not.
    EXPECT_EQ(ctx->canvas->w, c.columns * 8);
    EXPECT_EQ(ctx->canvas->h, (c.rows + c.status) * 16);
    // Rows count from 0, so a status row of its own has the index rows; without one, the status
    // line falls on the last row of the grid.
    EXPECT_EQ(charactron_status_row(ctx), c.status ? c.rows : c.rows - 1);
    int columns, rows;
    // The grid worked out without a context must agree with the one a context is opened with.
    charactron_grid_of(c.width, c.height, c.size, c.status, &columns, &rows);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
    // The display's point at the top left of cell (1, 1) is that cell's.
    int x, y;
    // At 800 by 600 and size 2 the origin is (0, 12), so display point (16, 44) gives canvas point
    // (8, 16).
    charactron_canvas_point(ctx, c.origin_x + 8 * c.size, c.origin_y + 16 * c.size, &x, &y);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 16);
    // One pixel outside the origin must give -1, so the division by size has to round down: in C++
    // -1 / 2 is 0, which would put a point in the margin inside the first cell.
    charactron_canvas_point(ctx, c.origin_x - 1, c.origin_y - 1, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    charactron_free(ctx);
    SDL_FreeSurface(display);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeCellGrid,
                         testing::Values(GridCase{800, 600, 2, 0, 50, 18, 0, 12},
                                         GridCase{1000, 700, 2, 0, 62, 21, 4, 14},
                                         GridCase{1000, 700, 3, 0, 41, 14, 8, 14},
                                         GridCase{1280, 1024, 2, 0, 80, 32, 0, 0},
                                         // A row under the grid for the status line.
                                         GridCase{1280, 1024, 2, 1, 80, 31, 0, 0},
                                         GridCase{800, 600, 2, 1, 50, 17, 0, 12},
                                         // At most 127 cells a line: the margin takes the rest.
                                         GridCase{1280, 1024, 1, 0, 127, 64, 132, 0},
                                         GridCase{240, 264, 1, 0, 30, 16, 0, 4},
                                         GridCase{240, 264, 8, 0, 3, 2, 24, 4},
                                         // Too small for 2 x 1 cells: those, partly shown.
                                         GridCase{20, 20, 8, 0, 2, 1, -54, -54},
                                         GridCase{100, 20, 4, 1, 3, 1, 2, -54}));

TEST(WholeCells, TheDesignedGridIsSizeZeroWhateverTheStatus) {
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    Charactron *ctx = open_sized_quietly(display, 0, 1);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(charactron_size(ctx), 0);
    EXPECT_EQ(ctx->canvas->w, 360);
    EXPECT_EQ(ctx->canvas->h, 396);
    EXPECT_EQ(charactron_columns(ctx), 45);
    EXPECT_EQ(charactron_rows(ctx), 24);
    // Here a status of 1 adds no row: the status line is the last of the 24.
    EXPECT_EQ(charactron_status_row(ctx), 23);
    int x, y;
    // The 360 by 396 canvas is shown at two thirds, so a display point is multiplied by 3/2 and
    // rounded down: 239 gives 358 and 263 gives 394.
    charactron_canvas_point(ctx, 239, 263, &x, &y);
    EXPECT_EQ(x, 358);
    EXPECT_EQ(y, 394);
    charactron_free(ctx);
    EXPECT_EQ(open_sized_quietly(display, CHARACTRON_SIZE_MAX + 1, 0), nullptr);
}

enum Canvas { PAGE, NOISE };

// format is an index into FORMATS; canvas chooses between a laid-out page and random bytes.
struct PresentCase {
    int format;
    int width, height, size;
    Canvas canvas;
};

// GoogleTest wants names that are unique and made of letters, digits and underscores, so every
// field that tells two cases apart has to appear here.
std::string present_name(const testing::TestParamInfo<PresentCase> &info) {
    const PresentCase &c = info.param;
    return std::string(FORMATS[c.format].name) + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_size" + std::to_string(c.size) +
           (c.canvas == PAGE ? "_page" : "_noise");
}

class WholePresent : public testing::TestWithParam<PresentCase> {};

// Both ways onto displays that start as noise, so that a pixel either way
// leaves unwritten shows.
TEST_P(WholePresent, IsTheFrameOfOneFillPerCanvasPixel) {
    const PresentCase &c = GetParam();
    const Format &f = FORMATS[c.format];
    ASSERT_NE(standard_display(), nullptr);
    SDL_Surface *fast = surface_of(f, c.width, c.height);
    SDL_Surface *plain = surface_of(f, c.width, c.height);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(plain, nullptr);
    // One generator fills both surfaces in turn, so they start with different noise. A pixel that
    // both ways left alone would therefore still differ, except where two random bytes happen to
    // agree.
    std::mt19937 random(c.width * 7 + c.size);
    for (SDL_Surface *s : {fast, plain})
        for (int i = 0; i < s->pitch * s->h; i++)
            ((Uint8 *)s->pixels)[i] = (Uint8)(random() >> 8);
    Charactron *ctx = open_sized_quietly(fast, c.size, 0);
    ASSERT_NE(ctx, nullptr);
    SDL_Color ink = {0x12, 0x34, 0x56, 0}, paper = {0xFD, 0xF6, 0xE3, 0};
    charactron_setcolor(ctx, 1, ink);
    charactron_setcolor(ctx, 0, paper);
    if (c.canvas == PAGE) {
        lay_out(ctx, prose(c.width));
    } else {
        // Random bytes bring in values other than the 0 and 1 whose colours are set above.
        Uint8 *p = (Uint8 *)ctx->canvas->pixels;
        for (int i = 0; i < ctx->canvas->pitch * ctx->canvas->h; i++)
            p[i] = (Uint8)random();
    }
    // present_whole is expected to take the formats that are not 24 bits deep and have no alpha
    // mask, and to return -1 for the others. For those, charactron_present draws the frame to be
    // compared.
    int covered = f.bits != 24 && !f.a;
    EXPECT_EQ(present_whole(ctx), covered ? 0 : -1);
    if (!covered)
        charactron_present(ctx);
    // The same context draws the second frame, so canvas and colours are the same for both and
    // only the way of presenting differs.
    charactron_set_display(ctx, plain);
    present_whole_reference(ctx);
    // A failure says only that the frames differ, not at which pixel.
    EXPECT_TRUE(pixels_of(fast) == pixels_of(plain));
    charactron_free(ctx);
    SDL_FreeSurface(fast);
    SDL_FreeSurface(plain);
}

std::vector<PresentCase> present_cases() {
    std::vector<PresentCase> cases;
    // 333 by 201 divides evenly by no cell size: at size 2, 20 cells take 320 pixels and leave an
    // odd margin of 13.
    const int sizes[][2] = {{800, 600}, {640, 512}, {333, 201}, {1280, 1024}};
    for (int format = 0; format < (int)(sizeof FORMATS / sizeof FORMATS[0]); format++)
        for (int size = 1; size <= CHARACTRON_SIZE_MAX; size++)
            for (const auto &wh : sizes) {
                // The largest display runs in two formats only, which keeps down the number of
                // large frames.
                if (wh[0] == 1280 && format != 0 && format != 6)
                    continue;
                // Odd sizes get noise and even sizes a page. The three cases after the loops pair
                // sizes 2 and 3 with the other canvas, so their names do not clash with those made
                // here.
                cases.push_back({format, wh[0], wh[1], size, size % 2 ? NOISE : PAGE});
            }
    cases.push_back({0, 800, 600, 2, NOISE});
    cases.push_back({1, 800, 600, 2, NOISE});
    cases.push_back({6, 800, 600, 3, PAGE});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, WholePresent, testing::ValuesIn(present_cases()), present_name);

TEST(WholeCells, APageIsOnlyInkAndPaper) {
    ASSERT_NE(standard_display(), nullptr);
    SDL_Surface *display = surface_of(FORMATS[0], 800, 600);
    // At size 2 the grid is 50 by 18 cells, 800 by 576 pixels, which leaves 12 rows of margin
    // above it and 12 below.
    Charactron *ctx = open_sized_quietly(display, 2, 0);
    ASSERT_NE(ctx, nullptr);
    SDL_Color ink = {0x1e, 0x1e, 0x1e, 0}, paper = {0xff, 0xf8, 0xe0, 0};
    charactron_setcolor(ctx, 1, ink);
    charactron_setcolor(ctx, 0, paper);
    lay_out(ctx, prose(3));
    charactron_present(ctx);
    // Colours are mapped through the display's own format, so that they can be compared with raw
    // pixel values.
    Uint32 inked = SDL_MapRGB(display->format, ink.r, ink.g, ink.b);
    Uint32 papered = SDL_MapRGB(display->format, paper.r, paper.g, paper.b);
    long inks = 0, others = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            Uint32 p = surface_pixel(display, x, y);
            inks += p == inked;
            others += p != inked && p != papered;
        }
    EXPECT_EQ(others, 0);
    // Without this a blank page would pass, since all paper also gives no other colours.
    EXPECT_GT(inks, 10000);
    // Each ink pixel of the canvas is a 2 x 2 block, the margin is paper.
    for (int y = 0; y < 12; y++)
        EXPECT_EQ(surface_pixel(display, 400, y), papered);
    charactron_free(ctx);
    SDL_FreeSurface(display);
}

// A grid made anew draws what a context opened there draws, colours kept;
// back to the designed grid, the designed frame.
TEST(WholeCells, AGridMadeAnewDrawsAsOneOpenedThere) {
    SDL_Surface *standard = standard_display();
    ASSERT_NE(standard, nullptr);
    SDL_Surface *large = surface_of(FORMATS[0], 1000, 700);
    SDL_Surface *other = surface_of(FORMATS[0], 1000, 700);
    SDL_Surface *designed = surface_of(FORMATS[0], 240, 264);
    SDL_Surface *again = surface_of(FORMATS[0], 240, 264);
    ASSERT_TRUE(large && other && designed && again);
    SDL_Color ink = {200, 30, 90, 0}, paper = {40, 200, 170, 0};
    std::string text = prose(9);

    Charactron *fresh = open_sized_quietly(designed, 0, 0);
    charactron_setcolor(fresh, 1, ink);
    charactron_setcolor(fresh, 0, paper);
    lay_out(fresh, text);
    charactron_present(fresh);
    // A copy of the pixels, to compare with after the other context has been to the large grid and
    // back.
    std::vector<Uint8> designed_frame = pixels_of(designed);

    Charactron *ctx = open_sized_quietly(again, 0, 0);
    charactron_setcolor(ctx, 1, ink);
    charactron_setcolor(ctx, 0, paper);
    testing::internal::CaptureStderr();
    // The colours were set before this call and are not set again, so the later match with a
    // context opened at this size also shows that they were kept.
    ASSERT_EQ(charactron_regrid(ctx, large, 2, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (62,21)\n");
    lay_out(ctx, text);
    charactron_present(ctx);

    Charactron *opened = open_sized_quietly(other, 2, 0);
    charactron_setcolor(opened, 1, ink);
    charactron_setcolor(opened, 0, paper);
    lay_out(opened, text);
    charactron_present(opened);
    EXPECT_TRUE(pixels_of(large) == pixels_of(other));

    testing::internal::CaptureStderr();
    // Back to size 0 on the small display, where the frame must equal the one saved from the
    // context that never left that grid.
    ASSERT_EQ(charactron_regrid(ctx, again, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (45,24)\n");
    lay_out(ctx, text);
    charactron_present(ctx);
    EXPECT_TRUE(pixels_of(again) == designed_frame);
    // The same grid again says nothing; a size beyond the range changes nothing.
    testing::internal::CaptureStderr();
    ASSERT_EQ(charactron_regrid(ctx, again, 0, 0), 0);
    EXPECT_EQ(charactron_regrid(ctx, again, CHARACTRON_SIZE_MAX + 1, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(charactron_columns(ctx), 45);

    // Contexts go before surfaces, as each holds on to the display it presents to.
    charactron_free(ctx);
    charactron_free(opened);
    charactron_free(fresh);
    for (SDL_Surface *s : {large, other, designed, again})
        SDL_FreeSurface(s);
}

} // namespace
