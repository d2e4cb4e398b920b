/* Pagination: the whole book laid out once without drawing, recording the
 * byte offset at which every page begins.
 *
 * Page table, one malloc'd block of N + 1 Sint32:
 *   [0]      N, the number of pages (at least 1)
 *   [1..N]   start offset of page 1..N; [1] is 0, strictly increasing
 */
#include <stdint.h>
#include <stdlib.h>

#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/layout_masks.h"
#include "mapped_files/span_pages.h"
#include "text_engine/layout_state.h"

/* The table grows by doubling, so that a book of many pages is not copied
 * once per page, and is cut to N + 1 elements before it is returned. */
#define PAGINATE_FIRST_CAPACITY 64

/* A mapped book is read once, front to back; the pages behind the layout are
 * given back in steps of this many bytes, so that no more of a book of a
 * gigabyte stays resident than the step and the page being laid out (the
 * system may map a file's page cache in 2 MiB blocks). */
#define PAGINATE_RELEASE_STEP (2 << 20)

/* The caller's poll is asked at the first page boundary after every step of
 * this many bytes: often enough for a progress display on a slow core, rare
 * enough that a page boundary costs one comparison. */
#define PAGINATE_POLL_STEP (256 << 10)

typedef struct PageTable {
    Sint32 *pages;
    size_t capacity; /* elements */
    Sint32 count;
} PageTable;

/* Returns -1 when memory runs out; the table built so far is then freed. */
static int paginate_record(PageTable *table, Sint32 start) {
    if ((size_t)table->count + 2 > table->capacity) {
        size_t capacity = table->capacity ? table->capacity * 2 : PAGINATE_FIRST_CAPACITY;
        /* Where size_t is 32 bits the size in bytes could wrap round. */
        Sint32 *pages = capacity <= SIZE_MAX / sizeof(Sint32)
                            ? (Sint32 *)realloc(table->pages, capacity * sizeof(Sint32))
                            : NULL;
        if (pages == NULL) {
            free(table->pages);
            table->pages = NULL;
            table->count = 0;
            return -1;
        }
        table->pages = pages;
        table->capacity = capacity;
    }
    table->count += 1;
    table->pages[table->count] = start;
    return 0;
}

static Sint32 *paginate_finish(PageTable *table) {
    if (table->count == 0) {
        free(table->pages);
        return NULL;
    }
    Sint32 *pages = (Sint32 *)realloc(table->pages, ((size_t)table->count + 1) * sizeof(Sint32));
    /* Failing to give memory back leaves the larger block, which is still a valid table. */
    if (pages == NULL)
        pages = table->pages;
    pages[0] = table->count;
    return pages;
}

Sint32 *paginate(Charactron *ctx, const SDL_MemSpan *span) {
    return paginate_polled(ctx, span, NULL, NULL);
}

Sint32 *paginate_polled(Charactron *ctx, const SDL_MemSpan *span, PaginatePoll poll, void *arg) {
    return paginate_reflow(ctx, span, NULL, poll, arg);
}

/* An abandoned pagination frees what it built and returns null, as when
 * memory runs out; the poll's caller knows which of the two it was. */
Sint32 *paginate_reflow(Charactron *ctx, const SDL_MemSpan *span, const ReflowBreaks *breaks,
                        PaginatePoll poll, void *arg) {
    Uint32 flags = ctx->flags;
    ctx->flags &= ~CHARACTRON_DRAW;
    PageTable table = {NULL, 0, 0};
    Sint32 start = 0;
    Sint32 released = 0;
    Sint32 polled = 0;
    LayoutMasks masks;
    layout_masks_start(&masks);
    layout_runs_forget();

    while (start < span->length) {
        Sint32 end = span->length;
        layout_page_masked(ctx, span, &start, &end, breaks, &masks);
        if (end <= start)
            break;
        if (paginate_record(&table, start) < 0)
            break;
        start = end;
        if (start - released >= PAGINATE_RELEASE_STEP)
            released = span_release_pages(span, released, start);
        if (poll && start - polled >= PAGINATE_POLL_STEP) {
            polled = start;
            if (poll(arg, start, span->length)) {
                free(table.pages);
                table.pages = NULL;
                table.count = 0;
                break;
            }
        }
    }

    ctx->flags = flags;
    return paginate_finish(&table);
}
