/* Page layout step by step alone, one code point at a time through
 * the scanner, text runs, long words and the grid's newline: the reference
 * that layout_page's faster ways through the same steps are held equal to. */
#ifndef LAYOUT_STEPS_H
#define LAYOUT_STEPS_H

#include "text_engine/charactron.h"

int layout_page_steps(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end);

/* The same with reflow's reading of the breaks, tabs and carriage returns. */
int layout_page_steps_reflow(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start,
                             Sint32 *end, const ReflowBreaks *breaks);

#endif
