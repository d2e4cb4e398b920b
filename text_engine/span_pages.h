/* Giving back the system pages of a mapped span that will not be read again
 * soon: their bytes stay in the file and come back on the next read. */
#ifndef SPAN_PAGES_H
#define SPAN_PAGES_H

#include "mapped_files/SDL_mmap.h"

/* Releases the whole system pages of span bytes [from, to) and returns the
 * offset up to which the span has been released: to rounded down to a page,
 * or to itself when the span is not a file mapping (owner null: any other
 * memory, whose pages must be kept) or the host has no such call. */
#ifdef LECTOV_SPAN_PAGES
Sint32 span_release_pages(const SDL_MemSpan *span, Sint32 from, Sint32 to);
#else
static inline Sint32 span_release_pages(const SDL_MemSpan *span, Sint32 from, Sint32 to) {
    (void)span;
    (void)from;
    return to;
}
#endif

#endif
