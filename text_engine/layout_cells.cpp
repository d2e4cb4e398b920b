/* Where the characters of a stretch of a page land: the steps of
 * layout_page_steps_reflow again, with text runs and long words that count their
 * cells as drawing does and note the cells of the stretch instead of
 * drawing them. Run only for a page whose text is shown marked, so the
 * page turn's own ways stay as they are. */
#include "text_engine/charactron_cell.h"
#include "text_engine/charactron_record.h"
#include "text_engine/font_bits.h"
#include "text_engine/highlight.h"
#include "text_engine/layout_reflow.h"
#include "text_engine/reflow_breaks.h"
#include "text_engine/utf8_lead.h"

typedef struct LayoutCells {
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
    /* the stretch, and the cells of it noted so far */
    Uint32 from, to;
    SDL_Rect *cells;
    int count, max;
} LayoutCells;

/* Notes the cell at canvas column column of the cursor's row when the
 * character of bytes [first, last) belongs to the stretch. */
static void layout_cells_note(LayoutCells *page, Uint32 first, Uint32 last, int column) {
    if (last <= page->from || first >= page->to || page->count >= page->max)
        return;
    SDL_Rect *cell = &page->cells[page->count++];
    cell->x = (Sint16)(column * CHARACTRON_CELL_W);
    cell->y = (Sint16)(page->ctx->row * CHARACTRON_CELL_H);
    cell->w = CHARACTRON_CELL_W;
    cell->h = CHARACTRON_CELL_H;
}

/* The first byte of the well-formed sequence that ends just before end:
 * the bytes passed over before it belong to no character. */
static Uint32 layout_cells_lead(const Uint8 *bytes, Uint32 begin, Uint32 end) {
    Uint32 at = end - 1;
    while (at > begin && utf8_is_continuation(bytes[at]))
        at--;
    return at;
}

/* charactron_putrun with drawing on: every code point of 32 or more takes
 * a cell, and one more when its own wide bit is set. */
static int layout_cells_run(LayoutCells *page, Uint32 *pos, Uint32 end) {
    Charactron *ctx = page->ctx;
    const int step = ctx->direction * 2 + 1;
    int cells = 0;
    for (;;) {
        Uint32 before = *pos;
        Sint32 cp = utf8_next(page->bytes, pos, end);
        if (cp < 0)
            break;
        if (cp < 32)
            continue;
        Uint32 first = layout_cells_lead(page->bytes, before, *pos);
        int wide = font_is_wide(ctx->font, cp);
        for (int half = 0; half <= wide; half++) {
            layout_cells_note(page, first, *pos, ctx->column);
            cells++;
            ctx->column = (Sint16)(ctx->column + step);
        }
    }
    charactron_use_cells(ctx, cells);
    return cells;
}

/* charactron_putc with drawing on, noting its cells: -1 when they do not
 * fit on the line. */
static int layout_cells_putc(LayoutCells *page, Sint32 cp, Uint32 first, Uint32 last) {
    Charactron *ctx = page->ctx;
    int count = font_has_glyph(ctx->font, cp) && font_is_wide(ctx->font, cp) ? 2 : 1;
    if (ctx->cells_left < count)
        return -1;
    for (int k = 0; k < count; k++)
        layout_cells_note(page, first, last, ctx->column + k * (ctx->direction * 2 + 1));
    charactron_advance(ctx, count);
    return count;
}

/* layout_long_word. */
static int layout_cells_long_word(LayoutCells *page, Uint32 *pos, Uint32 end) {
    Charactron *ctx = page->ctx;
    Uint32 scan = *pos;
    int cells = 0;
    for (;;) {
        Uint32 before = scan;
        Sint32 cp = utf8_next(page->bytes, &scan, end);
        if (cp < 0)
            return cells;
        if (cp < 32)
            continue;
        Uint32 first = layout_cells_lead(page->bytes, before, scan);
        int taken = layout_cells_putc(page, cp, first, scan);
        if (taken < 0) {
            if (charactron_newline(ctx) < 0)
                return -1;
            taken = layout_cells_putc(page, cp, first, scan);
            if (taken < 0)
                return -1;
        }
        cells += taken;
        *pos = scan;
    }
}

/* The code point cp just read, as reflow reads it; its last byte is the
 * one before scan. */
static Sint32 layout_cells_reflowed(const LayoutCells *page, Sint32 cp) {
    return reflow_read_as(page->ctx->font, page->bytes, page->length, page->reflow, page->scan, cp);
}

/* Returns -1 when the page is full. */
static int layout_cells_separator(LayoutCells *page, Sint32 cp) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < page->width && charactron_newline(ctx) < 0)
        return -1;
    page->drawn += layout_cells_run(page, &page->committed, page->word_end);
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
        layout_cells_note(page, page->scan - 1, page->scan, ctx->column);
        ctx->column += 2 * ctx->direction + 1;
        ctx->cells_left -= 1;
    }
    page->width = 0;
    return 0;
}

/* Returns -1 when the page filled up inside a word wider than a line. */
static int layout_cells_long_word_test(LayoutCells *page) {
    if (page->width <= page->ctx->columns)
        return 0;
    int cells = layout_cells_long_word(page, &page->committed, page->word_end);
    if (cells < 0)
        return -1;
    page->drawn += cells;
    page->width = 0;
    page->committed = page->word_end;
    return 0;
}

int layout_cells(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                 const ReflowBreaks *breaks, Sint32 from, Sint32 to, SDL_Rect *cells, int max) {
    if (breaks != NULL)
        return layout_reflow_cells(ctx, span, start, end, breaks, from, to, cells, max);
    LayoutCells page;
    Sint32 length = span->length > 0 ? span->length : 0;
    page.reflow = NULL;
    page.length = (Uint32)length;
    page.limit = (Uint32)(end == NULL || *end > length ? length : *end > 0 ? *end : 0);
    page.ctx = ctx;
    page.bytes = span->data;
    page.scan = (Uint32)*start;
    page.committed = page.scan;
    page.word_end = page.scan;
    page.width = 0;
    page.drawn = 0;
    page.from = from > 0 ? (Uint32)from : 0;
    page.to = to > 0 ? (Uint32)to : 0;
    page.cells = cells;
    page.count = 0;
    page.max = max;
    /* charactron_clear without the paper: the page is drawn already. */
    ctx->column = (Sint16)((ctx->columns + ctx->direction) % ctx->columns);
    ctx->cells_left = (Sint8)ctx->columns;
    ctx->row = 0;
    for (;;) {
        Sint32 cp = utf8_next(page.bytes, &page.scan, page.limit);
        if (cp < 0) {
            if (ctx->cells_left >= page.width || charactron_newline(ctx) == 0)
                layout_cells_run(&page, &page.committed, page.word_end);
            break;
        }
        if (page.reflow != NULL)
            cp = layout_cells_reflowed(&page, cp);
        if (cp == '\n' || cp == '\f' || cp == ' ') {
            if (layout_cells_separator(&page, cp) < 0)
                break;
            continue;
        }
        if (cp != '\t' && cp != '\r')
            page.width += font_is_wide(ctx->font, cp) ? 2 : 1;
        page.word_end = page.scan;
        if (layout_cells_long_word_test(&page) < 0)
            break;
    }
    if (end != NULL)
        *end = (Sint32)page.committed;
    return page.count;
}
