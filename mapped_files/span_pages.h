/* Giving back the system pages of a mapped span that will not be read again
 * soon: their bytes stay in the file and come back on the next read. Not part
 * of the exported interface. */
#ifndef SPAN_PAGES_H
#define SPAN_PAGES_H

#include "mapped_files/SDL_mmap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Releases the whole system pages of span bytes [from, to) and returns the
 * offset up to which the span has been released: to rounded down to a page,
 * or to itself when the span is not a file mapping (owner null: any other
 * memory, whose pages must be kept). from and to are byte offsets into the
 * span, 0 <= from <= to <= length. */
Sint32 span_release_pages(const SDL_MemSpan *span, Sint32 from, Sint32 to);

#ifdef __cplusplus
}
#endif

#endif
