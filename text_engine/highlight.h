/* A stretch of a page's text shown in inverted colours: where its
 * characters land on the page, and those cells inverted on the canvas. */
#ifndef HIGHLIGHT_H
#define HIGHLIGHT_H

#include "text_engine/charactron.h"

/* The canvas cells that the characters of bytes [from, to) take on the
 * page laid out from *start with drawing on, with reflow's breaks or as
 * designed (breaks null), one 8 x 16 rectangle per cell in the order they
 * are put (a space between two of them takes its blank cell too, and so does
 * a break read as one), at most max of them: their count. The page is laid
 * out by the steps of layout_page_steps_reflow, touching no pixel; the
 * cursor is left where that layout leaves it, and *end, when end is not
 * null, receives the page end as from layout_page_reflow. */
int layout_cells(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                 const ReflowBreaks *breaks, Sint32 from, Sint32 to, SDL_Rect *cells, int max);

/* Ink and paper swapped in count cells of the canvas, clipped to it: a
 * pixel of the paper colour becomes the ink's, any other the paper's. */
void charactron_invert_cells(Charactron *ctx, const SDL_Rect *cells, int count);

#endif
