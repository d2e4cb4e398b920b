/* How a book's pages are laid out: as designed, or with its hard-wrapped
 * lines reflowed into paragraphs. The designed page table is the book's own
 * (book_open's); the reflowed one, and the soft breaks it is made with, are
 * made the first time reflow is chosen and kept until the book is closed,
 * so that choosing again costs nothing. On another grid the table in use is
 * made again for it, and the other when it is next chosen; the soft breaks
 * hold on every grid. */
#ifndef APP_BOOK_LAYOUT_H
#define APP_BOOK_LAYOUT_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

typedef struct BookLayout {
    const SDL_MemSpan *text;
    const Sint32 *designed; /* the book's, not owned, or regridded; null until made for the grid */
    Sint32 *regridded;      /* the designed table made for a later grid */
    Sint32 *reflowed;       /* or null until reflow is first chosen */
    ReflowBreaks *breaks;   /* the same */
    int reflow;             /* the layout in use: 1 reflowed */
    int chosen;             /* for this book, not by the settings' default */
    int columns, rows;      /* the grid the tables are for; 0 when not told */
} BookLayout;

void book_layout_begin(BookLayout *layout, const SDL_MemSpan *text, const Sint32 *designed);
/* The designed table was made on ctx's grid. */
void book_layout_fit(BookLayout *layout, const Charactron *ctx);
/* The layout in use paginated again for ctx's grid, with poll, unless it
 * was made for it. 0, or -1 with the layout as it was when poll abandoned
 * it or memory ran out. */
int book_layout_regrid(BookLayout *layout, Charactron *ctx, PaginatePoll poll, void *arg);
/* The page table and the breaks of the layout in use (null breaks: as
 * designed). */
const Sint32 *book_layout_pages(const BookLayout *layout);
const ReflowBreaks *book_layout_breaks(const BookLayout *layout);
/* Lays the book out reflowed or as designed, measuring and paginating it
 * with poll (as pagination asks it) when it was not reflowed before. 0, or
 * -1 with the layout as it was when poll abandoned it or memory ran out. */
int book_layout_choose(BookLayout *layout, Charactron *ctx, int reflow, PaginatePoll poll,
                       void *arg);
void book_layout_free(BookLayout *layout);

#endif
