/* One cell of the glyph sheet drawn straight into the canvas. */
#ifndef TEXT_ENGINE_GLYPH_BLIT_H
#define TEXT_ENGINE_GLYPH_BLIT_H

#include "text_engine/charactron.h"

/* What SDL_UpperBlit of glyph code glyph from the colour-keyed 1-bit sheet to
 * canvas pixel (x, y) draws: the sheet's 0 bits in palette entry 0, clipped
 * to the canvas's clip rectangle. 0 when drawn; -1, with nothing drawn, when
 * the sheet's keying, the canvas format or a cell cut on its left (where SDL
 * moves a 1-bit source by whole bytes) is left to SDL's blit. */
int glyph_blit_cell(Charactron *ctx, Uint32 glyph, int x, int y);

/* What glyph_blit_cell of glyph at (x, y) and of glyph ^ 0x10000 at (x + dx,
 * y) draw, the two halves of a wide glyph (dx 8, or -8 right to left), with
 * one set of checks and one pass over their rows. 0 when drawn; -1, with
 * nothing drawn, for a canvas other than 16-bit or halves not both wholly
 * inside the clip rectangle across, which are left to the cells' way. */
int glyph_blit_wide(Charactron *ctx, Uint32 glyph, int x, int y, int dx);

#endif
