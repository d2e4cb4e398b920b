/* A book laid out as designed or reflowed, each table made once
 * (book_layout.h). */
#include "app/reading/book_layout.h"

#include <stdlib.h>

// Holds up to two page tables for one text, designed and reflowed, with a flag saying which is in
// use. Begin comes first, and fit records the grid the tables are for. Choose makes the table it
// lacks; regrid replaces the one in use and drops the other, so no table of the old grid stays
// behind.
void book_layout_begin(BookLayout *layout, const SDL_MemSpan *text, const Sint32 *designed) {
    layout->text = text;
    layout->designed = designed;
    layout->regridded = NULL;
    layout->reflowed = NULL;
    layout->breaks = NULL;
    layout->reflow = 0;
    layout->chosen = 0;
    layout->columns = layout->rows = 0;
}

void book_layout_fit(BookLayout *layout, const Charactron *ctx) {
    layout->columns = charactron_columns(ctx);
    layout->rows = charactron_rows(ctx);
}

int book_layout_regrid(BookLayout *layout, Charactron *ctx, PaginatePoll poll, void *arg) {
    if (layout->columns == charactron_columns(ctx) && layout->rows == charactron_rows(ctx))
        return 0;
    // Made before anything is freed, so a failure leaves the old tables and grid as they were.
    Sint32 *pages = layout->reflow ? paginate_reflow(ctx, layout->text, layout->breaks, poll, arg)
                                   : paginate_polled(ctx, layout->text, poll, arg);
    if (!pages)
        return -1;
    free(layout->regridded);
    layout->regridded = NULL;
    if (layout->reflow) {
        free(layout->reflowed);
        layout->reflowed = pages;
        // Null makes book_layout_choose paginate the designed table when next asked; a table of
        // the caller's is forgotten here, not freed.
        layout->designed = NULL;
    } else {
        layout->regridded = pages;
        layout->designed = pages;
        free(layout->reflowed);
        layout->reflowed = NULL;
    }
    book_layout_fit(layout, ctx);
    return 0;
}

const Sint32 *book_layout_pages(const BookLayout *layout) {
    return layout->reflow ? layout->reflowed : layout->designed;
}

const ReflowBreaks *book_layout_breaks(const BookLayout *layout) {
    return layout->reflow ? layout->breaks : NULL;
}

int book_layout_choose(BookLayout *layout, Charactron *ctx, int reflow, PaginatePoll poll,
                       void *arg) {
    if (!reflow && !layout->designed) {
        layout->regridded = paginate_polled(ctx, layout->text, poll, arg);
        if (!layout->regridded)
            return -1;
        layout->designed = layout->regridded;
    }
    if (reflow && !layout->reflowed) {
        // Breaks already measured are used again, even after a regrid or a failed pagination
        // below.
        if (!layout->breaks)
            layout->breaks = reflow_measure(ctx, layout->text, poll, arg);
        if (!layout->breaks)
            return -1;
        layout->reflowed = paginate_reflow(ctx, layout->text, layout->breaks, poll, arg);
        if (!layout->reflowed)
            return -1;
    }
    // Set last, so a failure above keeps the earlier layout in use.
    layout->reflow = reflow != 0;
    return 0;
}

void book_layout_free(BookLayout *layout) {
    // The designed pointer may be an alias of the table freed next.
    if (layout->designed == layout->regridded)
        layout->designed = NULL;
    free(layout->regridded);
    layout->regridded = NULL;
    free(layout->reflowed);
    reflow_free(layout->breaks);
    layout->reflowed = NULL;
    layout->breaks = NULL;
    layout->reflow = 0;
}
