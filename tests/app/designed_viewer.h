/* The page viewer exactly as the design has it, for the tests to hold the
 * program's loop to: its own wait for events, its switch on the paging
 * keys, its caption "NAME [PAGE/COUNT]". Nothing of the program runs it. */
#ifndef TESTS_APP_DESIGNED_VIEWER_H
#define TESTS_APP_DESIGNED_VIEWER_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

typedef struct DesignedView {
    Sint32 page;  /* 1..count */
    Sint32 count; /* element 0 of the page table */
    int redraw;
} DesignedView;

/* The book from page 1 until Escape or a quit event. */
void designed_view_book(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span,
                        const char *name);
/* One event; 1 when it leaves the book. */
int designed_view_event(DesignedView *view, const SDL_Event *event);

#endif
