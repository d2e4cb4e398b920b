/* The page state that layout_page and its faster ways through the same
 * steps share. */
#ifndef LAYOUT_STATE_H
#define LAYOUT_STATE_H

#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/reflow_breaks.h"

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
    /* The pending word holds only printable ASCII taken in runs, so its
     * bytes need no second scan to be measured. */
    int plain;
    int plain_narrow;     /* text_run_ascii_narrow of the font */
    const Uint8 *classes; /* width_class_table of the font */
    Sint16 start_column;  /* where charactron_newline puts the cursor */
    struct LayoutMasks *masks;
    const ReflowBreaks *reflow; /* null: the designed layout */
    Uint32 length;              /* of the span */
} LayoutPage;

/* The tab, line feed or carriage return cp that ends just before next, as
 * reflow reads it (layout_page_steps_reflow reads it the same way). */
static inline Sint32 layout_reflowed(const LayoutPage *page, Uint32 next, Sint32 cp) {
    return reflow_read_as(page->ctx->font, page->bytes, page->length, page->reflow, next, cp);
}

/* charactron_newline, with the start column that charactron_clear left. */
static inline int layout_newline(LayoutPage *page) {
    Charactron *ctx = page->ctx;
    if (ctx->row >= ctx->rows - 1)
        return -1;
    ctx->row++;
    ctx->column = page->start_column;
    ctx->cells_left = (Sint8)ctx->columns;
    return 0;
}

static inline void layout_blank_cell(Charactron *ctx) {
    ctx->column += 2 * ctx->direction + 1;
    ctx->cells_left -= 1;
}

/* Forgets where the long runs of feeds and controls that pages began with
 * end; pagination does, before it reads a text. */
void layout_runs_forget(void);

/* While measuring, a stretch of characters that every way of sizing agrees
 * on, taken with no word pending; see layout_glyph_words.cpp. Returns -1 when
 * the page is full. */
int layout_glyph_words(LayoutPage *page);

#endif
