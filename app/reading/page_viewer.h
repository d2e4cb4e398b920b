/* The page viewer as designed: one book shown page by page until it is left,
 * and the page stepping that every way of turning pages shares. */
#ifndef APP_PAGE_VIEWER_H
#define APP_PAGE_VIEWER_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

/* Display name of the book being shown; points into its argument string. */
extern const char *book_name;

typedef struct ViewState {
    Sint32 page;  /* 1..count */
    Sint32 count; /* element 0 of the page table */
    int redraw;
} ViewState;

void view_book(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span);
/* 1 when the event leaves the book. */
int view_event(ViewState *view, const SDL_Event *event);

/* step pages on or back from page, kept within 1..count. */
Sint32 page_forward(Sint32 page, Sint32 count, Sint32 step);
Sint32 page_back(Sint32 page, Sint32 step);

#endif
