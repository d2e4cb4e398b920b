// Grids of any size for layout and pagination tests, a font whose glyphs can
// be read back from the canvas, and the canvas read back as lines of text.
#ifndef LAYOUT_GRID_H
#define LAYOUT_GRID_H

#include <string>
#include <vector>

#include "text_engine/charactron.h"

// A font image in the unifont.bin layout in which every code point has a
// glyph, U+3000..U+9FFF, U+AC00..U+D7A3 and U+FF01..U+FF60 are wide, and
// every glyph code g is drawn as
//   pixel rows 0..2   the bytes of g, low first, a 1 bit drawn as ink
//   pixel rows 3..14  blank
//   pixel row 15      all ink, so that a drawn cell is told from a blank one
const std::vector<Uint8> &readable_font();

// A display surface on which charactron_open makes a grid of the given size.
SDL_Surface *grid_display(int columns, int rows);

struct Grid {
    SDL_Surface *display = nullptr;
    Charactron *ctx = nullptr;
};

Grid grid_open(const Uint8 *font, int columns, int rows);
void grid_close(Grid &grid);

// The canvas read back, one string per grid line, trailing blanks removed.
// A cell shows its code point in UTF-8, "+" for the right half of a wide
// glyph, " " when blank and "?" when it holds no readable glyph.
std::vector<std::string> grid_lines(const Charactron *ctx);
// One cell read back the same way.
std::string grid_cell(const Charactron *ctx, int column, int row);

SDL_MemSpan span_over(const std::string &text);

#endif
