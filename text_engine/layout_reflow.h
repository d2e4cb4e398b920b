/* The reader's layout of a reflowed book (layout_reflow.cpp), beside the
 * designed one: the same page state, lines broken where Unicode's rules allow. */
#ifndef LAYOUT_REFLOW_H
#define LAYOUT_REFLOW_H

#include "text_engine/layout_state.h"

/* Lays out the page that page was started on (the grid cleared, its cursor
 * at the start), one code point at a time: committed is then the page end.
 * Returns 0. */
int layout_reflow(LayoutPage *page);

/* layout_reflow, with the faster ways through the same steps while
 * measuring (layout_reflow_rows.cpp, layout_reflow_cjk.cpp); page must have
 * its width classes. */
int layout_reflow_fast(LayoutPage *page);

/* layout_page_reflow with breaks, without layout_page's page state. */
int layout_reflow_steps(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                        const ReflowBreaks *breaks);

/* layout_cells with breaks. */
int layout_reflow_cells(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                        const ReflowBreaks *breaks, Sint32 from, Sint32 to, SDL_Rect *cells,
                        int max);

#endif
