/* The page viewer as designed, as a book's screen runs it: the page number
 * kept within the book, the steps every way of turning pages shares, and a
 * page shown: laid out from its start in the page table, captioned
 * "NAME [PAGE/COUNT]", presented and flipped. */
#ifndef APP_PAGE_VIEWER_H
#define APP_PAGE_VIEWER_H

#include <stddef.h>

#include <SDL.h>

#include "app/find/book_search.h"
#include "app/window/window.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

typedef struct ViewState {
    Sint32 page;  /* 1..count */
    Sint32 count; /* element 0 of the page table */
} ViewState;

/* step pages on or back from page, kept within 1..count. */
Sint32 page_forward(Sint32 page, Sint32 count, Sint32 step);
Sint32 page_back(Sint32 page, Sint32 step);

/* The viewer's keys as the actions they are bound to: next-page,
 * forward-ten, previous-page, back-ten, first-page, last-page. 1 when
 * action is one of them, the page turned. */
int view_turn(ViewState *view, int action);

/* "NAME [PAGE/COUNT]", the caption of the page shown. */
void view_caption(const ViewState *view, const char *name, char *out, size_t size);

/* The page shown in the window: laid out from pages[view->page] with
 * reflow's breaks (null: as designed), the match marked on it when there
 * is one, captioned (status: the status line's words, or null for the
 * caption), presented and flipped. */
void view_show(Window *window, Charactron *ctx, const SDL_MemSpan *span, const Sint32 *pages,
               const ViewState *view, const ReflowBreaks *breaks, const FindMatch *marked,
               const char *caption, const char *status);

#endif
