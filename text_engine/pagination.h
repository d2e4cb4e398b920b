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

#endif
