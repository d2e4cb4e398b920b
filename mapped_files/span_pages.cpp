/* A view's pages are those of the file's own cache (a shared mapping), so
 * dropping them from the process loses nothing: the next read faults them
 * in again, and written pages of a writable view are written back as usual. */
#include "mapped_files/span_pages.h"

#include <stdint.h>

#include "platform/wince.h"

Sint32 span_release_pages(const SDL_MemSpan *span, Sint32 from, Sint32 to) {
    if (span->owner == NULL)
        return to;
    uintptr_t page = SDL_mmap_pagesize();
    uintptr_t base = (uintptr_t)span->data;
    uintptr_t first = (base + (uintptr_t)from + page - 1) & ~(page - 1);
    uintptr_t last = (base + (uintptr_t)to) & ~(page - 1);
    if (last <= first)
        return from;
    /* Pages that were never locked leave the working set; the result only
     * says that they were not locked. */
    VirtualUnlock((LPVOID)first, last - first);
    return (Sint32)(last - base);
}
