/* The poll of a book's pagination: the caption tells how far it has come,
 * and an input that leaves the book or quits (Escape, closing the window,
 * as the book binds them) or a quit signal arriving meanwhile abandons it.
 * Events queued before it began are left to the viewer. A pagination for
 * a new grid (changes set) is abandoned too by the next change of the
 * window, a resize or a font size, queued before it began or since, which
 * is left in the queue for the loop: that change wins. */
#ifndef APP_PAGINATION_PROGRESS_H
#define APP_PAGINATION_PROGRESS_H

#include <SDL.h>

#include "app/screens/program.h"

typedef struct PaginationProgress {
    const char *name;
    Program *program; /* its window and bindings; null for the caption alone */
    Uint32 captioned; /* ticks of the last caption */
    Uint32 pumped;    /* ticks of the last look at the events */
    int started;
    int earlier; /* events queued before pagination began */
    int abandoned;
    int quit;    /* abandoned by an input that quits */
    int changes; /* a change of the window abandons it too */
    int changed; /* abandoned by one */
} PaginationProgress;

void progress_begin(PaginationProgress *progress, const char *name, Program *program);
int progress_poll(void *arg, Sint32 offset, Sint32 length);

#endif
