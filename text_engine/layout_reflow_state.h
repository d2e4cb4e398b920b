/* The state of the reflow layout that its steps (layout_reflow.cpp) and its
 * faster ways through the same steps (layout_reflow_rows.cpp,
 * layout_reflow_cjk.cpp) share. */
#ifndef LAYOUT_REFLOW_STATE_H
#define LAYOUT_REFLOW_STATE_H

#include "text_engine/layout_state.h"
#include "text_engine/line_break.h"
#include "text_engine/reflow_quotes.h"

/* The cells of a stretch noted instead of drawn (layout_cells). */
typedef struct ReflowNotes {
    Uint32 from, to;
    SDL_Rect *cells;
    int count, max;
} ReflowNotes;

/* The page state (the pending word is [committed, word_end) of width cells,
 * scan where the text is read from), the rules where scan stands, and the
 * notes when cells are noted instead of drawn. In Chinese text an ASCII
 * quotation mark is read as of the class of the curly mark it stands for
 * (reflow_quotes.h), opening or closing; quotes is what reflow_quote_opens
 * keeps. */
typedef struct ReflowLayout {
    LayoutPage *page;
    const LineBreakTables *tables;
    LineBreakState rules;
    ReflowNotes *notes;
    Uint8 opening, closing; /* the classes of U+201C and U+201D */
    ReflowQuotes quotes;
} ReflowLayout;

/* The class of the character cp at at, as the layout reads it. */
static inline Uint8 reflow_class_at(ReflowLayout *r, Sint32 cp, Uint32 at) {
    if (cp == '"' && r->tables->chinese) {
        const LayoutPage *page = r->page;
        return reflow_quote_opens(page->ctx->font, page->bytes, page->length, page->reflow, at,
                                  &r->quotes)
                   ? r->opening
                   : r->closing;
    }
    return line_break_class(r->tables, cp);
}

/* One code point of the text read as reflow reads it, through the steps.
 * Returns -1 when the page is full, 1 at the end of the text, else 0. */
int reflow_step(ReflowLayout *r);

/* While measuring, with no word pending and something drawn on the page,
 * whole rows of printable ASCII, spaces and line feeds; stops in front of
 * anything else, with no word pending. Returns -1 when the page is full. */
int reflow_rows(ReflowLayout *r);

/* While measuring, with no word pending, a run of CJK and other characters
 * of three bytes that every way of sizing agrees on; stops in front of any
 * other character, perhaps with a word pending. Returns -1 when the page is
 * full. */
int reflow_cjk(ReflowLayout *r);

/* The cursor of a row that uses columns - left cells of the grid. */
static inline void reflow_cursor(LayoutPage *page, Sint32 row, Sint32 left) {
    Charactron *ctx = page->ctx;
    ctx->row = (Sint16)row;
    ctx->cells_left = (Sint8)left;
    ctx->column = (Sint16)(page->start_column + (ctx->columns - left) * (2 * ctx->direction + 1));
}

#endif
