/* One page of word-wrapped text step by step, with nothing taken
 * faster than one code point at a time. */
#include "text_engine/charactron_record.h"
#include "text_engine/layout_steps.h"

#include "text_engine/font_bits.h"
#include "text_engine/layout_reflow.h"
#include "text_engine/reflow_breaks.h"

// Lays out one page by gathering code points into a pending word, the bytes from committed to
// word_end. A space, line feed, form feed or the end of the text puts that word on the grid, after
// a newline if it does not fit; a word wider than a line is handed on early. When no row is left
// the loop stops, and committed is where the next page begins.
typedef struct LayoutSteps {
    Charactron *ctx;
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 scan;
    Uint32 committed;
    Uint32 word_end;
    Sint32 width;
    Sint32 drawn;
    const ReflowBreaks *reflow; /* null: the designed layout */
    Uint32 length;              /* of the span */
} LayoutSteps;

/* The code point cp just read, as reflow reads it; its last byte is the
 * one before scan. */
static Sint32 layout_steps_reflowed(const LayoutSteps *page, Sint32 cp) {
    return reflow_read_as(page->ctx->font, page->bytes, page->length, page->reflow, page->scan, cp);
}

/* Returns -1 when the page is full. */
static int layout_steps_separator(LayoutSteps *page, Sint32 cp) {
    Charactron *ctx = page->ctx;
    // On a full page this returns before committed moves, so the word opens the next page.
    if (ctx->cells_left < page->width && charactron_newline(ctx) < 0)
        return -1;
    page->drawn += charactron_putrun(ctx, page->bytes, &page->committed, page->word_end);
    // Moved past the separator before the page-full checks below, so the next page does not begin
    // with it.
    page->committed = page->scan;
    page->word_end = page->committed;
    if (cp == '\n') {
        // While nothing is drawn, line feeds are consumed without using up rows.
        if (page->drawn != 0 && charactron_newline(ctx) < 0)
            return -1;
    } else if (cp == '\f') {
        if (page->drawn != 0)
            return -1;
    } else if (ctx->cells_left < 2) {
        // A space that would take the row's last cell becomes a newline instead.
        if (charactron_newline(ctx) < 0)
            return -1;
    } else {
        ctx->column += 2 * ctx->direction + 1;
        ctx->cells_left -= 1;
    }
    page->width = 0;
    return 0;
}

/* Returns -1 when the page filled up inside a word wider than a line. */
static int layout_steps_long_word(LayoutSteps *page) {
    // On 40 columns a word of 40 cells stays pending; one of 41 goes on.
    if (page->width <= page->ctx->columns)
        return 0;
    int cells = layout_long_word(page->ctx, page->bytes, &page->committed, page->word_end);
    if (cells < 0)
        return -1;
    page->drawn += cells;
    page->width = 0;
    page->committed = page->word_end;
    return 0;
}

int layout_page_steps(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end) {
    return layout_page_steps_reflow(ctx, span, start, end, NULL);
}

int layout_page_steps_reflow(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start,
                             Sint32 *end, const ReflowBreaks *breaks) {
    if (breaks != NULL)
        return layout_reflow_steps(ctx, span, start, end, breaks);
    LayoutSteps page;
    Sint32 length = span->length > 0 ? span->length : 0;
    // For 100 bytes, an end of 250 becomes 100 and one of -5 becomes 0.
    page.limit = (Uint32)(end == NULL || *end > length ? length : *end > 0 ? *end : 0);
    page.length = (Uint32)length;
    page.reflow = breaks;
    page.ctx = ctx;
    page.bytes = span->data;
    page.scan = (Uint32)*start;
    page.committed = page.scan;
    page.word_end = page.scan;
    page.width = 0;
    page.drawn = 0;
    charactron_clear(ctx);
    for (;;) {
        Sint32 cp = utf8_next(page.bytes, &page.scan, page.limit);
        if (cp < 0) {
            // The last word has no separator to flush it; if it needs a row and none is left,
            // committed stays at its start.
            if (ctx->cells_left >= page.width || charactron_newline(ctx) == 0)
                charactron_putrun(ctx, page.bytes, &page.committed, page.word_end);
            break;
        }
        if (breaks != NULL)
            cp = layout_steps_reflowed(&page, cp);
        if (cp == '\n' || cp == '\f' || cp == ' ') {
            if (layout_steps_separator(&page, cp) < 0)
                break;
            continue;
        }
        // Tabs and carriage returns take no cells but still extend word_end, so they are consumed
        // with the word.
        if (cp != '\t' && cp != '\r')
            page.width += font_is_wide(ctx->font, cp) ? 2 : 1;
        page.word_end = page.scan;
        if (layout_steps_long_word(&page) < 0)
            break;
    }
    if (end != NULL)
        *end = (Sint32)page.committed;
    return 0;
}
