/* The reader's layout of a reflowed book: lines break where Unicode's
 * line-breaking rules allow (line_break.h), the text read as reflow reads it
 * (reflow_breaks.h: a soft break as a space or as nothing, a tab as a space).
 *
 * The steps are the designed layout's, word by word, where a word is now the
 * text between two places the rules allow a break at:
 *   - a space after which the rules allow a break is a separator, as
 *     designed: the pending word is put (on a new line if it does not fit),
 *     then the space leaves a blank cell, or starts a new line when fewer
 *     than 2 cells are left;
 *   - a space after which they allow none (before a closing bracket, a comma
 *     or a full stop, after an opening bracket) is a character of the word,
 *     one blank cell; a tab or a soft break read as a space is a separator
 *     all the same;
 *   - a place they allow a break at without a space (between two CJK
 *     characters, after a hyphen or a slash before a letter) ends the pending
 *     word as a separator of no cell: the word is put, on a new line if it
 *     does not fit, and nothing more;
 *   - a line feed or form feed that stays one ends the word as designed;
 *   - a word wider than a line is put character by character from where the
 *     cursor stands, as designed.
 * So no line begins with closing punctuation or ends with opening
 * punctuation, and a line of CJK text is filled up to the last character
 * that may end it.
 * Every page starts the rules afresh, as at a paragraph's start:
 * pagination and drawing lay a page out from the same start alike.
 * In Chinese text an ASCII quotation mark '"' is read as the curly mark it
 * stands for, of that mark's class: U+201C (opening: a break allowed before
 * it, none after) when no quotation is open, U+201D (closing: none before,
 * and after it as after a closing mark) when one is. A quotation is open
 * after U+201C or a '"' that opened, and not after U+201D, a '"' that
 * closed, or at a paragraph's start (reflow_quotes.h), whatever page the
 * mark is on. The rules' own class for it (QU) allows no break on either
 * side, so that an ideograph, a full-width question mark, '"' and the next
 * ideograph made one piece, which did not fit at the end of a row with
 * room for three characters. The cases that decided it, from the novel
 * Hongloumeng, which uses '"' for both marks, alone and paired with the
 * curly ones:
 *   - a speech opened by U+201C and closed by '"', the narration going on
 *     after it (U+201C, three ideographs, U+FF01, '"', the next sentence):
 *     after U+201C the mark closes, and the line may break after it;
 *   - names quoted one after another, '"' name '"' U+FF0C '"' name '"': from
 *     the paragraph's start they open and close in turn, and the line may
 *     break after each comma, before the opening mark;
 *   - a single quoted ideograph inside a sentence, '"' and ideographs on
 *     both sides of it: nothing beside a mark tells which it is, only the
 *     turn does, so it is read from the paragraph (from the nearest curly
 *     mark or the paragraph's start before it, and the marks between), and
 *     never from where a page starts.
 * A text of printable ASCII words and single spaces breaks where the designed
 * layout breaks it. */
#include "text_engine/charactron.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/highlight.h"
#include "text_engine/layout_reflow.h"
#include "text_engine/layout_reflow_state.h"
#include "text_engine/line_break.h"
#include "text_engine/text_run_ascii.h"
#include "text_engine/utf8_lead.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"

static void reflow_note(ReflowLayout *r, Uint32 first, Uint32 last, int column) {
    ReflowNotes *notes = r->notes;
    if (last <= notes->from || first >= notes->to || notes->count >= notes->max)
        return;
    SDL_Rect *cell = &notes->cells[notes->count++];
    cell->x = (Sint16)(column * CHARACTRON_CELL_W);
    cell->y = (Sint16)(r->page->ctx->row * CHARACTRON_CELL_H);
    cell->w = CHARACTRON_CELL_W;
    cell->h = CHARACTRON_CELL_H;
}

/* The first byte of the well-formed sequence that ends just before end. */
static Uint32 reflow_lead(const Uint8 *bytes, Uint32 begin, Uint32 end) {
    Uint32 at = end - 1;
    while (at > begin && utf8_is_continuation(bytes[at]))
        at--;
    return at;
}

/* charactron_putrun, or with notes its cells counted as drawing counts them
 * and noted. */
static int reflow_put_run(ReflowLayout *r, Uint32 *pos, Uint32 end) {
    Charactron *ctx = r->page->ctx;
    if (r->notes == NULL)
        return charactron_putrun(ctx, r->page->bytes, pos, end);
    const int step = ctx->direction * 2 + 1;
    int cells = 0;
    for (;;) {
        Uint32 before = *pos;
        Sint32 cp = utf8_next(r->page->bytes, pos, end);
        if (cp < 0)
            break;
        if (cp < 32)
            continue;
        Uint32 first = reflow_lead(r->page->bytes, before, *pos);
        int wide = font_is_wide(ctx->font, cp);
        for (int half = 0; half <= wide; half++) {
            reflow_note(r, first, *pos, ctx->column);
            cells++;
            ctx->column = (Sint16)(ctx->column + step);
        }
    }
    charactron_use_cells(ctx, cells);
    return cells;
}

/* charactron_putc with drawing on, noting its cells. */
static int reflow_note_putc(ReflowLayout *r, Sint32 cp, Uint32 first, Uint32 last) {
    Charactron *ctx = r->page->ctx;
    int count = font_has_glyph(ctx->font, cp) && font_is_wide(ctx->font, cp) ? 2 : 1;
    if (ctx->cells_left < count)
        return -1;
    for (int k = 0; k < count; k++)
        reflow_note(r, first, last, ctx->column + k * (ctx->direction * 2 + 1));
    charactron_advance(ctx, count);
    return count;
}

/* layout_long_word, or with notes its cells noted. */
static int reflow_put_long_word(ReflowLayout *r, Uint32 *pos, Uint32 end) {
    Charactron *ctx = r->page->ctx;
    if (r->notes == NULL)
        return layout_long_word(ctx, r->page->bytes, pos, end);
    Uint32 scan = *pos;
    int cells = 0;
    for (;;) {
        Uint32 before = scan;
        Sint32 cp = utf8_next(r->page->bytes, &scan, end);
        if (cp < 0)
            return cells;
        if (cp < 32)
            continue;
        Uint32 first = reflow_lead(r->page->bytes, before, scan);
        int taken = reflow_note_putc(r, cp, first, scan);
        if (taken < 0) {
            if (charactron_newline(ctx) < 0)
                return -1;
            taken = reflow_note_putc(r, cp, first, scan);
            if (taken < 0)
                return -1;
        }
        cells += taken;
        *pos = scan;
    }
}

static int reflow_newline(ReflowLayout *r) {
    return r->notes ? charactron_newline(r->page->ctx) : layout_newline(r->page);
}

/* Puts the pending word, on a new line when it does not fit. Returns -1 when
 * the page is full; the page then ends where the word begins. */
static int reflow_put_word(ReflowLayout *r) {
    LayoutPage *page = r->page;
    if (page->ctx->cells_left < page->width && reflow_newline(r) < 0)
        return -1;
    Uint32 at = page->committed;
    page->drawn += reflow_put_run(r, &at, page->word_end);
    page->committed = at;
    page->width = 0;
    return 0;
}

/* The separator steps for a line feed, form feed or breaking space cp, just
 * read (scan is past it). Returns -1 when the page is full. */
static int reflow_separator(ReflowLayout *r, Sint32 cp) {
    LayoutPage *page = r->page;
    Charactron *ctx = page->ctx;
    if (reflow_put_word(r) < 0)
        return -1;
    page->committed = page->scan;
    page->word_end = page->scan;
    if (cp == '\n')
        return page->drawn != 0 ? reflow_newline(r) : 0;
    if (cp == '\f')
        return page->drawn != 0 ? -1 : 0;
    if (ctx->cells_left < 2)
        return reflow_newline(r);
    if (r->notes)
        reflow_note(r, page->scan - 1, page->scan, ctx->column);
    layout_blank_cell(ctx);
    return 0;
}

/* Draws the pending word as soon as it is wider than a line. Returns -1 when
 * the page filled up inside it. */
static int reflow_long_word_test(ReflowLayout *r) {
    LayoutPage *page = r->page;
    if (page->width <= page->ctx->columns)
        return 0;
    Uint32 at = page->committed;
    int cells = reflow_put_long_word(r, &at, page->word_end);
    page->committed = at;
    if (cells < 0)
        return -1;
    page->drawn += cells;
    page->width = 0;
    page->committed = page->word_end;
    return 0;
}

/* The code point at *pos as reflow reads it, *pos moved past it; -1 at the
 * limit. */
static Sint32 reflow_read(const LayoutPage *page, Uint32 *pos) {
    Sint32 cp = utf8_next_inline(page->bytes, pos, page->limit);
    if (cp == '\t' || cp == '\n' || cp == '\r')
        cp = layout_reflowed(page, *pos, cp);
    return cp;
}

/* Whether the rules allow a break after the space just read, whose state is
 * rules (the space taken): the text after the run of spaces it begins is
 * read ahead, silently, up to its first character. A break that stays a
 * line feed or form feed, or the end of the text, after the spaces ends the
 * word as the separator does. */
static int reflow_space_breaks(ReflowLayout *r, LineBreakState rules) {
    const LayoutPage *page = r->page;
    Uint32 pos = page->scan;
    Sint32 cp;
    utf8_warnings_silence();
    do
        cp = reflow_read(page, &pos);
    while (cp == ' ' || cp == '\r');
    utf8_warnings_unsilence();
    if (cp < 0 || cp == '\n' || cp == '\f')
        return 1;
    return line_break_next(r->tables, &rules, reflow_class_at(r, cp, pos - 1)) != LINE_BREAK_NONE;
}

static void reflow_end_of_text(ReflowLayout *r) {
    reflow_put_word(r);
}

/* A character of a word: its cells counted, and a place the rules allow a
 * break at before it ends the pending word there. Returns -1 when the page
 * is full. */
static int reflow_character(ReflowLayout *r, Sint32 cp) {
    LayoutPage *page = r->page;
    int rule = line_break_next(r->tables, &r->rules, reflow_class_at(r, cp, page->scan - 1));
    if (rule != LINE_BREAK_NONE && page->word_end > page->committed) {
        if (reflow_put_word(r) < 0)
            return -1;
        page->committed = page->word_end;
    }
    page->width += font_is_wide(page->ctx->font, cp) ? 2 : 1;
    page->word_end = page->scan;
    return reflow_long_word_test(r);
}

/* One code point of the text read as reflow reads it. Returns -1 when the
 * page is full, 1 at the end of the text. */
int reflow_step(ReflowLayout *r) {
    LayoutPage *page = r->page;
    Uint32 scan = page->scan;
    Sint32 cp = reflow_read(page, &scan);
    page->scan = scan;
    if (cp < 0) {
        reflow_end_of_text(r);
        return 1;
    }
    if (cp == '\r') {
        /* A carriage return before a line feed, or a break read as nothing:
         * no cell, and nothing to the rules. */
        page->word_end = scan;
        return 0;
    }
    if (cp == '\n' || cp == '\f') {
        line_break_start(&r->rules);
        return reflow_separator(r, cp);
    }
    if (cp == ' ') {
        line_break_next(r->tables, &r->rules, r->tables->space);
        /* A tab or a soft break read as a space has no glyph of its own to
         * put with a word: it leaves its blank cell as a separator. */
        if (page->bytes[scan - 1] != ' ' || reflow_space_breaks(r, r->rules))
            return reflow_separator(r, ' ');
        /* A space the rules keep with the text after it: one blank cell of
         * the word. */
        page->width += 1;
        page->word_end = scan;
        return reflow_long_word_test(r);
    }
    return reflow_character(r, cp);
}

static int reflow_run(ReflowLayout *r) {
    for (;;) {
        int step = reflow_step(r);
        if (step != 0)
            return step;
    }
}

static void reflow_begin(ReflowLayout *r, LayoutPage *page, ReflowNotes *notes) {
    r->page = page;
    r->tables = line_break_tables_for(page->reflow->chinese);
    line_break_start(&r->rules);
    r->opening = line_break_class(r->tables, 0x201C);
    r->closing = line_break_class(r->tables, 0x201D);
    reflow_quotes_start(&r->quotes);
    r->notes = notes;
}

int layout_reflow(LayoutPage *page) {
    ReflowLayout r;
    reflow_begin(&r, page, NULL);
    utf8_warnings_hold();
    reflow_run(&r);
    utf8_warnings_release();
    return 0;
}

/* Whether the CJK run is tried at scan: at a character of three bytes, and
 * in Chinese text at a space or a line break too. */
static inline int reflow_cjk_at(const LayoutPage *page) {
    const Uint8 byte = page->bytes[page->scan];
    return (byte & 0xF0) == 0xE0 ||
           (page->reflow->chinese && (byte == ' ' || byte == '\n' || byte == '\r'));
}

int layout_reflow_fast(LayoutPage *page) {
    ReflowLayout r;
    reflow_begin(&r, page, NULL);
    Charactron *ctx = page->ctx;
    /* Whole rows while putting printable ASCII only counts it, one cell a
     * byte; CJK while measuring. */
    const int measuring = charactron_measuring(ctx) && ctx->columns >= 2;
    /* The rows read the rules from tables alone: not in Chinese text, whose
     * ASCII quotation marks are read from their paragraphs. */
    const int rows = measuring && text_run_ascii_narrow(ctx->font) &&
                     font_ascii_narrow(ctx->font) && ctx->columns <= 62 && !r.tables->chinese;
    utf8_warnings_hold();
    for (;;) {
        if (measuring && page->committed == page->scan && rows && reflow_rows(&r) < 0)
            break;
        if (measuring && page->scan < page->limit && reflow_cjk_at(page) && reflow_cjk(&r) < 0)
            break;
        if (reflow_step(&r) != 0)
            break;
    }
    utf8_warnings_release();
    return 0;
}

/* The page state of layout_page, without masks. */
static void reflow_page_start(LayoutPage *page, Charactron *ctx, const SDL_MemSpan *span,
                              const Sint32 *start, const Sint32 *end, const ReflowBreaks *breaks) {
    Sint32 length = span->length > 0 ? span->length : 0;
    page->ctx = ctx;
    page->bytes = span->data;
    page->limit = (Uint32)(end == NULL || *end > length ? length : *end > 0 ? *end : 0);
    page->length = (Uint32)length;
    page->scan = (Uint32)*start;
    page->committed = page->scan;
    page->word_end = page->scan;
    page->width = 0;
    page->drawn = 0;
    page->plain = 1;
    page->plain_narrow = 0;
    page->classes = NULL;
    page->masks = NULL;
    page->reflow = breaks;
    page->start_column = 0;
}

int layout_reflow_steps(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                        const ReflowBreaks *breaks) {
    LayoutPage page;
    reflow_page_start(&page, ctx, span, start, end, breaks);
    charactron_clear(ctx);
    page.start_column = ctx->column;
    layout_reflow(&page);
    if (end != NULL)
        *end = (Sint32)page.committed;
    return 0;
}

int layout_reflow_cells(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                        const ReflowBreaks *breaks, Sint32 from, Sint32 to, SDL_Rect *cells,
                        int max) {
    LayoutPage page;
    reflow_page_start(&page, ctx, span, start, end, breaks);
    ReflowNotes notes = {from > 0 ? (Uint32)from : 0, to > 0 ? (Uint32)to : 0, cells, 0, max};
    /* charactron_clear without the paper: the page is drawn already. */
    ctx->column = (Sint16)((ctx->columns + ctx->direction) % ctx->columns);
    ctx->cells_left = (Sint8)ctx->columns;
    ctx->row = 0;
    page.start_column = ctx->column;
    ReflowLayout r;
    reflow_begin(&r, &page, &notes);
    reflow_run(&r);
    if (end != NULL)
        *end = (Sint32)page.committed;
    return notes.count;
}
