/* A page as text: the grid read back from the canvas, one line per row, for
 * lectov_render -text. The page is drawn with a font whose tables (which
 * characters are wide, which have glyphs) are the real font's, so that it is
 * laid out exactly as the real font lays it out, and whose glyphs spell out
 * their own codes, so that every cell tells what was drawn in it. */
#ifndef PAGE_TEXT_H
#define PAGE_TEXT_H

#include <stdio.h>

#include "text_engine/charactron.h"

/* A copy of font (CHARACTRON_FONT_SIZE bytes) with the same tables and such
 * glyphs, to be freed with free; null when memory runs out. */
Uint8 *page_text_font(const Uint8 *font);

/* The ink and paper that page_text_print reads the canvas by. */
void page_text_colors(Charactron *ctx);

/* Prints the rows of the page drawn on ctx's canvas (with a page_text_font
 * and page_text_colors) as UTF-8, trailing blanks trimmed: a wide
 * character once, a cell that shows no glyph as a space. */
void page_text_print(const Charactron *ctx, FILE *out);

#endif
