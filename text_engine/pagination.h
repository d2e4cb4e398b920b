/* What opening a book needs of the engine's pagination: the poll it asks now
 * and then, and the pagination that asks it, without the rest of the
 * engine's calls (text_engine/charactron.h holds them all). */
#ifndef PAGINATION_H
#define PAGINATION_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"

typedef struct Charactron Charactron;

/* Pagination that asks poll(arg, offset reached, length) now and then; a
 * non-zero answer abandons it, and it returns null. The page table is one
 * block for free(): element 0 the page count N, elements 1 to N the byte
 * offset each page starts at. */
typedef int (*PaginatePoll)(void *arg, Sint32 offset, Sint32 length);
Sint32 *paginate_polled(Charactron *ctx, const SDL_MemSpan *span, PaginatePoll poll, void *arg);


/* Pagination of a text that is still being written, in steps, as designed
 * (no reflow, whose reading of a break looks past it): each step lays out
 * the pages of the bytes written so far that the bytes still to come cannot
 * change (a page that reaches the end of what is written waits for more),
 * each exactly as paginate_polled lays it out over the whole text, which
 * the last step is given. paginate_step returns -1 once memory has run out
 * or poll abandoned the pagination (paginate_finish then gives null), else
 * 0; paginate_finish gives the table as paginate_polled does and frees the
 * record. The grid's flags are as in paginate_polled from paginate_start to
 * paginate_finish. */
typedef struct PaginateSteps PaginateSteps;
PaginateSteps *paginate_start(Charactron *ctx, PaginatePoll poll, void *arg);
int paginate_step(PaginateSteps *steps, const SDL_MemSpan *written, int last);
Sint32 *paginate_finish(PaginateSteps *steps);

#endif
