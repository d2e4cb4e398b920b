/* POSIX hosts: the mapped-file library's views are MAP_SHARED mappings of the
 * file, so dropping their pages loses nothing; a later read faults them in
 * again from the page cache (written pages of a writable view stay dirty in
 * the cache and are written back as usual). */
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include "text_engine/span_pages.h"

Sint32 span_release_pages(const SDL_MemSpan *span, Sint32 from, Sint32 to) {
    if (span->owner == NULL)
        return to;
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t base = (uintptr_t)span->data;
    uintptr_t first = (base + (uintptr_t)from + page - 1) & ~(page - 1);
    uintptr_t last = (base + (uintptr_t)to) & ~(page - 1);
    if (last <= first)
        return from;
    /* A refusal only leaves the pages resident. */
    madvise((void *)first, last - first, MADV_DONTNEED);
    return (Sint32)(last - base);
}
