/* Pagination: the whole book laid out once without drawing, recording the
 * byte offset at which every page begins.
 *
 * Page table, one malloc'd block of N + 1 Sint32:
 *   [0]      N, the number of pages (at least 1)
 *   [1..N]   start offset of page 1..N; [1] is 0, strictly increasing
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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

static Sint32 *paginate_table(PageTable *table) {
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

/* A text still being written is laid out again from a page that reached
 * the end of what was written once twice as much lies after the page's
 * start (and at least this much more), so that a long page is not read
 * again for every few bytes that come. */
#define PAGINATE_WAIT_LEAST (64 << 10)

struct PaginateSteps {
    Charactron *ctx;
    Uint32 flags; /* the grid's, put back at the finish */
    const ReflowBreaks *breaks;
    PaginatePoll poll;
    void *arg;
    PageTable table;
    Sint32 start; /* where the next page begins */
    Sint32 released;
    Sint32 polled;
    Sint32 wait; /* no page is laid out before this much is written */
    int failed;  /* memory ran out or poll abandoned it */
    int done;    /* the last page is recorded */
    LayoutMasks masks;
};

static void paginate_begin(PaginateSteps *steps, Charactron *ctx, const ReflowBreaks *breaks,
                           PaginatePoll poll, void *arg) {
    memset(steps, 0, sizeof *steps);
    steps->ctx = ctx;
    steps->flags = ctx->flags;
    ctx->flags &= ~CHARACTRON_DRAW;
    steps->breaks = breaks;
    steps->poll = poll;
    steps->arg = arg;
    layout_masks_start(&steps->masks);
    layout_runs_forget();
}

PaginateSteps *paginate_start(Charactron *ctx, PaginatePoll poll, void *arg) {
    PaginateSteps *steps = (PaginateSteps *)malloc(sizeof *steps);
    if (steps != NULL)
        paginate_begin(steps, ctx, NULL, poll, arg);
    return steps;
}

static void paginate_fail(PaginateSteps *steps) {
    free(steps->table.pages);
    steps->table.pages = NULL;
    steps->table.count = 0;
    steps->failed = 1;
}

/* The pages of the text's first written->length bytes; with last, the
 * whole text. A page that reached the end of what is written is recorded
 * only when that is the end of the text. */
int paginate_step(PaginateSteps *steps, const SDL_MemSpan *written, int last) {
    if (steps->failed)
        return -1;
    if (steps->done || (!last && written->length < steps->wait))
        return 0;
    while (steps->start < written->length) {
        Sint32 start = steps->start, end = written->length;
        layout_page_masked(steps->ctx, written, &start, &end, steps->breaks, &steps->masks);
        if (!last && steps->masks.ended) {
            Sint32 more = written->length - start;
            steps->wait =
                written->length + (more > PAGINATE_WAIT_LEAST ? more : PAGINATE_WAIT_LEAST);
            return 0;
        }
        if (end <= start)
            break;
        if (paginate_record(&steps->table, start) < 0) {
            steps->failed = 1;
            return -1;
        }
        steps->start = end;
        if (end - steps->released >= PAGINATE_RELEASE_STEP)
            steps->released = span_release_pages(written, steps->released, end);
        if (steps->poll && end - steps->polled >= PAGINATE_POLL_STEP) {
            steps->polled = end;
            if (steps->poll(steps->arg, end, written->length)) {
                paginate_fail(steps);
                return -1;
            }
        }
    }
    steps->done = last;
    return 0;
}

static Sint32 *paginate_end(PaginateSteps *steps) {
    steps->ctx->flags = steps->flags;
    if (steps->failed)
        return NULL;
    return paginate_table(&steps->table);
}

Sint32 *paginate_finish(PaginateSteps *steps) {
    Sint32 *pages = paginate_end(steps);
    free(steps);
    return pages;
}

/* An abandoned pagination frees what it built and returns null, as when
 * memory runs out; the poll's caller knows which of the two it was. */
Sint32 *paginate_reflow(Charactron *ctx, const SDL_MemSpan *span, const ReflowBreaks *breaks,
                        PaginatePoll poll, void *arg) {
    PaginateSteps steps;
    paginate_begin(&steps, ctx, breaks, poll, arg);
    if (span->length > 0)
        paginate_step(&steps, span, 1);
    return paginate_end(&steps);
}
