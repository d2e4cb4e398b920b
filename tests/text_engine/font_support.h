// The build's unifont.bin and the unifont.hex it was made from, for tests that
// check the grid's pixels against the source bitmaps, and canvas read-back.
#ifndef FONT_SUPPORT_H
#define FONT_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_engine/charactron.h"

// One glyph of unifont.hex: 8 or 16 pixels wide, bit 15 of a row the leftmost
// pixel, 1 = ink.
struct HexGlyph {
    int width = 0;
    Uint16 rows[16] = {};
};

// The build's font file image, read once.
const std::vector<Uint8> &build_font();

// unifont.hex as the build read it, parsed once.
const std::map<Uint32, HexGlyph> &unifont_hex();

Uint32 surface_pixel(const SDL_Surface *s, int x, int y);

// Whether the 8 x 16 canvas cell at (column, row) shows columns [first, first
// + 8) of the glyph, ink where the bitmap has 1 bits and paper elsewhere. On a
// mismatch, *why says where.
bool cell_shows(const Charactron *ctx, int column, int row, const HexGlyph &glyph, int first,
                Uint32 ink, Uint32 paper, std::string *why);

// Whether the canvas cell holds nothing but the given pixel value.
bool cell_is(const Charactron *ctx, int column, int row, Uint32 pixel);

// Opens SDL video on the dummy driver with the display profile's standard
// window (240 x 264 x 16).
SDL_Surface *standard_display();

// charactron_open with its grid size line taken off stderr.
Charactron *open_quietly(const Uint8 *font, SDL_Surface *display);

// A grid on the standard display over the build's font, for tests that look
// at its pixels: black and white in the canvas format, and a way to put the
// cursor at any cell with the cells a line has left from there.
class StandardGridTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void open(const Uint8 *font);
    void place(int column, int row);
    // Whether the cell shows columns [first, first + 8) of cp's bitmap.
    testing::AssertionResult shows(int column, int row, Uint32 cp, int first = 0, Uint32 ink = ~0u,
                                   Uint32 paper = ~0u);

    SDL_Surface *display = nullptr;
    Charactron *ctx = nullptr;
    Uint32 black = 0;
    Uint32 white = 0;
};

#endif
