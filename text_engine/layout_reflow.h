/* The reader's layout of a reflowed book (layout_reflow.cpp), beside the
 * designed one: the same page state, lines broken where Unicode's rules allow. */
#ifndef LAYOUT_REFLOW_H
#define LAYOUT_REFLOW_H

#include "text_engine/layout_state.h"

/* Lays out the page that page was started on (the grid cleared, its cursor
 * at the start): committed is then the page end. fast lets a measuring
 * layout take the faster ways through the same steps. Returns -1 when the
 * line-breaking tables cannot be made (nothing is laid out then). */
int layout_reflow(LayoutPage *page, int fast);

/* layout_page_reflow with breaks, one code point at a time: the reference
 * the faster ways are held equal to. */
int layout_reflow_steps(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                        const ReflowBreaks *breaks);

/* layout_cells with breaks. */
int layout_reflow_cells(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                        const ReflowBreaks *breaks, Sint32 from, Sint32 to, SDL_Rect *cells,
                        int max);

#endif
