/* A match shown on its page: its cells inverted on the canvas after the
 * page is drawn, until the next input draws the page again. */
#include <stdlib.h>

#include "app/find/book_search.h"
#include "text_engine/highlight.h"

int find_highlight(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *pages, Sint32 page,
                   const ReflowBreaks *breaks, const FindMatch *match) {
    Sint32 start = pages[page], end = span->length;
    int room = charactron_columns(ctx) * charactron_rows(ctx);
    SDL_Rect *cells = (SDL_Rect *)malloc((size_t)room * sizeof *cells);
    if (!cells)
        return -1;
    int count =
        layout_cells(ctx, span, &start, &end, breaks, match->start, match->end, cells, room);
    /* Cells found by other steps than those that made the page table would
     * mark the wrong text: then none is marked. */
    if (page < pages[0] && end != pages[page + 1])
        count = -1;
    if (count > 0)
        charactron_invert_cells(ctx, cells, count);
    free(cells);
    return count;
}
