// The direct cell drawing (glyph_blit_cell) against one colour-keyed
// SDL_UpperBlit per cell, and the direct page fill (canvas_fill) against
// SDL_FillRect: the same canvas bytes, padding included, over every canvas
// format, inks, every byte a sheet row can hold, cells cut by the canvas
// edges and by a clip rectangle, on a canvas of noise so that a pixel either
// way should leave alone is seen.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/display_formats.h"
#include "tests/text_engine/font_support.h"
#include "text_engine/canvas_fill.h"
#include "text_engine/charactron.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/display_profile.h"
#include "text_engine/glyph_blit.h"

namespace {

const SDL_Color INKS[] = {
    {0, 0, 0, 0}, {255, 255, 255, 0}, {0x12, 0x34, 0x56, 0}, {200, 30, 90, 0}, {7, 250, 3, 0}};

// A font image whose sheet is noise: every byte value in every column.
const std::vector<Uint8> &noise_font() {
    static const std::vector<Uint8> font = [] {
        std::vector<Uint8> bytes(CHARACTRON_FONT_SIZE);
        std::mt19937 random(11);
        for (Uint8 &b : bytes)
            b = (Uint8)random();
        return bytes;
    }();
    return font;
}

std::vector<Uint8> bytes_of(const SDL_Surface *s) {
    const Uint8 *p = (const Uint8 *)s->pixels;
    return std::vector<Uint8>(p, p + s->pitch * s->h);
}

void set_bytes(SDL_Surface *s, const std::vector<Uint8> &bytes) {
    memcpy(s->pixels, bytes.data(), bytes.size());
}

std::vector<Uint8> noise(size_t size, unsigned seed) {
    std::vector<Uint8> bytes(size);
    std::mt19937 random(seed);
    for (Uint8 &b : bytes)
        b = (Uint8)random();
    return bytes;
}

struct Scene {
    SDL_Surface *display = nullptr;
    Charactron *ctx = nullptr;
};

// A display of the given size (the canvas is 3/2 of it) in the format.
Scene open_scene(const Format &f, int w, int h, const std::vector<Uint8> &font) {
    Scene scene;
    scene.display = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.bits, f.r, f.g, f.b, f.a);
    if (scene.display)
        scene.ctx = open_quietly(font.data(), scene.display);
    return scene;
}

void close_scene(Scene &scene) {
    charactron_free(scene.ctx);
    SDL_FreeSurface(scene.display);
    scene = Scene();
}

struct Cell {
    Uint32 glyph;
    int x, y;
};

// Where the blit and the direct way leave different canvas bytes, or "".
std::string compare_cell(Charactron *ctx, const Cell &cell, bool direct_covers) {
    std::vector<Uint8> before = bytes_of(ctx->canvas);
    charactron_blit_cell(ctx, cell.glyph, cell.x, cell.y);
    std::vector<Uint8> blitted = bytes_of(ctx->canvas);
    set_bytes(ctx->canvas, before);
    int drawn = glyph_blit_cell(ctx, cell.glyph, cell.x, cell.y);
    if (drawn < 0) {
        if (direct_covers)
            return "the direct way did not cover the cell";
        if (bytes_of(ctx->canvas) != before)
            return "the direct way refused the cell but drew";
        charactron_draw_cell(ctx, cell.glyph, cell.x, cell.y);
    }
    std::vector<Uint8> direct = bytes_of(ctx->canvas);
    if (direct == blitted)
        return "";
    size_t i = 0;
    while (direct[i] == blitted[i])
        ++i;
    return "byte " + std::to_string(i % ctx->canvas->pitch) + " of row " +
           std::to_string(i / ctx->canvas->pitch) + ": blit " + std::to_string(blitted[i]) +
           ", direct " + std::to_string(direct[i]);
}

class CellPaths : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(build_font().size(), (size_t)CHARACTRON_FONT_SIZE) << LECTOV_TEST_FONT;
        ASSERT_NE(standard_display(), nullptr) << SDL_GetError();
    }
};

TEST_F(CellPaths, CellsMatchOnEveryFormatInkAndByte) {
    // Every byte column of a sheet row of each region, and glyph codes at
    // random over the whole sheet, at cell positions and off them, all
    // wholly inside the standard display's canvas.
    const DisplayProfile standard = display_profile_default();
    const int columns = display_profile_columns(&standard), rows = display_profile_rows(&standard);
    const int last_x = standard.width * 3 / 2 - 7, last_y = standard.height * 3 / 2 - 15;
    std::vector<Cell> cells;
    std::mt19937 random(5);
    for (Uint32 column = 0; column < 256; ++column) {
        cells.push_back({0x4E00 | column, (int)(column % columns) * 8, (int)(column % rows) * 16});
        cells.push_back({0x14E00 | column, (int)(random() % last_x), (int)(random() % last_y)});
    }
    for (int i = 0; i < 300; ++i)
        cells.push_back(
            {(Uint32)(random() % 0x20000), (int)(random() % last_x), (int)(random() % last_y)});
    for (const Format &f : FORMATS)
        for (const std::vector<Uint8> *font : {&build_font(), &noise_font()}) {
            Scene scene = open_scene(f, standard.width, standard.height, *font);
            ASSERT_NE(scene.ctx, nullptr) << f.name;
            set_bytes(scene.ctx->canvas,
                      noise(scene.ctx->canvas->pitch * scene.ctx->canvas->h, f.bits));
            for (size_t i = 0; i < cells.size(); ++i) {
                if (i % 61 == 0)
                    charactron_setcolor(scene.ctx, 1, INKS[(i / 61) % 5]);
                std::string why = compare_cell(scene.ctx, cells[i], true);
                ASSERT_EQ(why, "") << f.name << " glyph " << std::hex << cells[i].glyph << std::dec
                                   << " at " << cells[i].x << "," << cells[i].y;
            }
            close_scene(scene);
        }
}

TEST_F(CellPaths, CellsCutByTheCanvasEdgesOrAClipRectangleMatch) {
    // A canvas 150 x 75: the last column of cells is 6 pixels wide and the
    // last row of cells 11 high. Cells cut on their left are SDL's.
    const Cell CELLS[] = {{0x41, 144, 0},  {0x4E00, 144, 60}, {0x14E00, 146, 70}, {0x57, 0, -9},
                          {0x57, 10, -15}, {0x6D, -3, 20},    {0x6D, -7, 70},     {0xFF, 149, 74},
                          {0x20AC, 0, 74}, {0xAC00, 40, 0}};
    const SDL_Rect CLIPS[] = {{0, 0, 150, 75}, {20, 10, 30, 23}, {43, 5, 1, 60}};
    for (const Format &f : FORMATS) {
        Scene scene = open_scene(f, 100, 50, noise_font());
        ASSERT_NE(scene.ctx, nullptr) << f.name;
        ASSERT_EQ(scene.ctx->canvas->w, 150);
        set_bytes(scene.ctx->canvas, noise(scene.ctx->canvas->pitch * 75, 3));
        for (const SDL_Rect &clip : CLIPS) {
            SDL_Rect c = clip;
            SDL_SetClipRect(scene.ctx->canvas, &c);
            for (const Cell &cell : CELLS) {
                for (int dx = 0; dx < 24; dx += 5) {
                    Cell moved = {cell.glyph, cell.x + (cell.x < 0 ? 0 : dx % 8), cell.y};
                    ASSERT_EQ(
                        compare_cell(scene.ctx, moved, moved.x >= clip.x || moved.x + 8 <= clip.x),
                        "")
                        << f.name << " glyph " << std::hex << moved.glyph << std::dec << " at "
                        << moved.x << "," << moved.y << ", clip at " << clip.x << "," << clip.y;
                }
            }
        }
        close_scene(scene);
    }
}

// Where the blit of both halves of a wide glyph, the right one dx across,
// and the direct way leave different canvas bytes, or "". covers: whether
// glyph_blit_wide must draw them itself.
std::string compare_wide(Charactron *ctx, const Cell &cell, int dx, bool covers) {
    std::vector<Uint8> before = bytes_of(ctx->canvas);
    charactron_blit_cell(ctx, cell.glyph, cell.x, cell.y);
    charactron_blit_cell(ctx, cell.glyph ^ 0x10000, cell.x + dx, cell.y);
    std::vector<Uint8> blitted = bytes_of(ctx->canvas);
    set_bytes(ctx->canvas, before);
    if (covers) {
        if (glyph_blit_wide(ctx, cell.glyph, cell.x, cell.y, dx) < 0)
            return "the direct way did not cover the glyph";
    } else {
        charactron_draw_wide(ctx, cell.glyph, cell.x, cell.y, dx);
    }
    std::vector<Uint8> direct = bytes_of(ctx->canvas);
    if (direct == blitted)
        return "";
    size_t i = 0;
    while (direct[i] == blitted[i])
        ++i;
    return "byte " + std::to_string(i % ctx->canvas->pitch) + " of row " +
           std::to_string(i / ctx->canvas->pitch) + ": blits " + std::to_string(blitted[i]) +
           ", direct " + std::to_string(direct[i]);
}

TEST_F(CellPaths, BothHalvesOfAWideGlyphMatchTwoBlits) {
    // A canvas 150 x 75 of noise; glyphs in both directions, whole, cut by
    // its edges or a clip rectangle (left to the cells' way), on every
    // format (only 16 bits is drawn both halves at once).
    const Cell CELLS[] = {{0x4E00, 16, 0},   {0x9F8D, 0, 20},  {0x14E00, 134, 59},
                          {0xAC00, 140, 10}, {0x3042, 24, -5}, {0x4E2D, 8, 70},
                          {0xFF01, -8, 30},  {0x4E00, 142, 0}, {0x6587, 143, 40}};
    const SDL_Rect CLIPS[] = {{0, 0, 150, 75}, {20, 10, 30, 23}};
    const DisplayProfile SMALL = {100, 50, 16};
    for (const Format &f : FORMATS)
        for (const std::vector<Uint8> *font : {&build_font(), &noise_font()}) {
            Scene scene = open_scene(f, SMALL.width, SMALL.height, *font);
            ASSERT_NE(scene.ctx, nullptr) << f.name;
            Charactron *ctx = scene.ctx;
            set_bytes(ctx->canvas, noise(ctx->canvas->pitch * ctx->canvas->h, 9));
            int n = 0;
            for (const SDL_Rect &clip : CLIPS) {
                SDL_Rect c = clip;
                SDL_SetClipRect(ctx->canvas, &c);
                for (const Cell &cell : CELLS)
                    for (int dx : {8, -8}) {
                        charactron_setcolor(ctx, 1, INKS[n++ % 5]);
                        const int left = dx < 0 ? cell.x + dx : cell.x;
                        const bool covers =
                            f.bits == 16 && left >= clip.x && left + 16 <= clip.x + clip.w;
                        ASSERT_EQ(compare_wide(ctx, cell, dx, covers), "")
                            << f.name << " glyph " << std::hex << cell.glyph << std::dec << " at "
                            << cell.x << "," << cell.y << " dx " << dx << ", clip at " << clip.x
                            << "," << clip.y;
                    }
            }
            close_scene(scene);
        }
}

TEST_F(CellPaths, ThePaletteAndTheKeyAreReadAtEveryCell) {
    const DisplayProfile standard = display_profile_default();
    Scene scene = open_scene(FORMATS[0], standard.width, standard.height, noise_font());
    ASSERT_NE(scene.ctx, nullptr);
    Charactron *ctx = scene.ctx;
    // The ink changed behind the engine's back, then the key turned off: the
    // blit then draws the 1 bits too, and the direct way leaves it to SDL.
    SDL_Color green = {0, 255, 0, 0};
    SDL_SetColors(ctx->glyphs, &green, 0, 1);
    EXPECT_EQ(compare_cell(ctx, {0x4E00, 16, 32}, true), "");
    EXPECT_EQ(compare_wide(ctx, {0x4E02, 40, 32}, 8, true), "");
    SDL_SetColorKey(ctx->glyphs, 0, 0);
    EXPECT_EQ(compare_cell(ctx, {0x4E01, 24, 32}, false), "");
    EXPECT_EQ(glyph_blit_cell(ctx, 0x4E01, 24, 32), -1);
    EXPECT_EQ(glyph_blit_wide(ctx, 0x4E03, 56, 32, 8), -1);
    EXPECT_EQ(compare_wide(ctx, {0x4E03, 56, 32}, 8, false), "");
    close_scene(scene);
}

TEST_F(CellPaths, TheFillMatchesSDLFillRect) {
    // Widths whose rows end in padding, and clip rectangles.
    struct Size {
        int w, h;
    };
    const Size SIZES[] = {{360, 396}, {151, 55}, {9, 3}};
    const SDL_Rect CLIPS[] = {{0, 0, 1000, 1000}, {3, 2, 5, 1}, {1, 1, 0, 0}};
    const Uint32 PIXELS[] = {0, 0xFFFFFFFF, 0x12345678, 0x00F81F07};
    for (const Format &f : FORMATS)
        for (const Size &s : SIZES)
            for (const SDL_Rect &clip : CLIPS) {
                SDL_Surface *a =
                    SDL_CreateRGBSurface(SDL_SWSURFACE, s.w, s.h, f.bits, f.r, f.g, f.b, f.a);
                SDL_Surface *b =
                    SDL_CreateRGBSurface(SDL_SWSURFACE, s.w, s.h, f.bits, f.r, f.g, f.b, f.a);
                ASSERT_TRUE(a && b);
                SDL_Rect ca = clip, cb = clip;
                SDL_SetClipRect(a, &ca);
                SDL_SetClipRect(b, &cb);
                for (Uint32 pixel : PIXELS) {
                    std::vector<Uint8> start = noise(a->pitch * s.h, pixel);
                    set_bytes(a, start);
                    set_bytes(b, start);
                    SDL_FillRect(a, NULL, pixel);
                    ASSERT_EQ(canvas_fill(b, pixel), 0);
                    EXPECT_EQ(bytes_of(b), bytes_of(a))
                        << f.name << " " << s.w << "x" << s.h << " clip " << clip.x << "," << clip.y
                        << " pixel " << std::hex << pixel;
                }
                SDL_FreeSurface(a);
                SDL_FreeSurface(b);
            }
}

TEST_F(CellPaths, ThePaletteCanvasIsLeftToSDL) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 20, 10, 8, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(canvas_fill(s, 3), -1);
    SDL_FreeSurface(s);
}

} // namespace
