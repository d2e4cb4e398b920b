/* One page of word-wrapped text, laid out from a byte offset in a book.
 * The same pass serves measuring and drawing: the grid operations decide
 * whether pixels are touched, the layout only moves through the text. */
#include "text_engine/charactron.h"
#include "text_engine/font_bits.h"

/* Page state of one call. The pending word is the text [committed, word_end);
 * everything before committed is on the page or consumed. */
typedef struct LayoutPage {
    Charactron *ctx;
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 scan;
    Uint32 committed;
    Uint32 word_end;
    Sint32 width;
    Sint32 drawn;
} LayoutPage;

static Uint32 layout_limit(const SDL_MemSpan *span, const Sint32 *end) {
    Sint32 length = span->length > 0 ? span->length : 0;
    /* A limit beyond the span would let the scanner read outside the mapping. */
    if (end == NULL || *end > length)
        return (Uint32)length;
    return *end > 0 ? (Uint32)*end : 0;
}

static int layout_counted_width(const Charactron *ctx, Sint32 cp) {
    return font_is_wide(ctx->font, cp) ? 2 : 1;
}

static void layout_put_word(LayoutPage *page) {
    page->drawn += charactron_putrun(page->ctx, page->bytes, &page->committed, page->word_end);
}

static void layout_blank_cell(Charactron *ctx) {
    ctx->column += 2 * ctx->direction + 1;
    ctx->cells_left -= 1;
}

/* Ends the pending word at a separator. Returns -1 when the page is full. */
static int layout_separator(LayoutPage *page, Sint32 cp) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < page->width && charactron_newline(ctx) < 0)
        return -1;
    layout_put_word(page);
    page->committed = page->scan;
    page->word_end = page->committed;
    if (cp == '\n') {
        if (page->drawn != 0 && charactron_newline(ctx) < 0)
            return -1;
    } else if (cp == '\f') {
        if (page->drawn != 0)
            return -1;
    } else if (ctx->cells_left < 2) {
        if (charactron_newline(ctx) < 0)
            return -1;
    } else {
        layout_blank_cell(ctx);
    }
    page->width = 0;
    return 0;
}

/* Draws a pending word as soon as it is wider than a line. Returns -1 when
 * the page filled up inside it. */
static int layout_long_word_test(LayoutPage *page) {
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

static void layout_end_of_text(LayoutPage *page) {
    if (page->ctx->cells_left < page->width && charactron_newline(page->ctx) < 0)
        return;
    layout_put_word(page);
}

int layout_page(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end) {
    LayoutPage page;
    page.ctx = ctx;
    page.bytes = span->data;
    page.limit = layout_limit(span, end);
    page.scan = (Uint32)*start;
    page.committed = page.scan;
    page.word_end = page.scan;
    page.width = 0;
    page.drawn = 0;
    charactron_clear(ctx);

    for (;;) {
        Sint32 cp = utf8_next(page.bytes, &page.scan, page.limit);
        if (cp < 0) {
            layout_end_of_text(&page);
            break;
        }
        if (cp == '\t' || cp == '\r') {
            page.word_end = page.scan;
        } else if (cp == '\n' || cp == '\f' || cp == ' ') {
            if (layout_separator(&page, cp) < 0)
                break;
            continue;
        } else {
            page.width += layout_counted_width(ctx, cp);
            page.word_end = page.scan;
        }
        if (layout_long_word_test(&page) < 0)
            break;
    }

    if (end != NULL)
        *end = (Sint32)page.committed;
    return 0;
}
