/* One page of word-wrapped text, laid out from a byte offset in a book.
 * The same pass serves measuring and drawing: the grid operations decide
 * whether pixels are touched, the layout only moves through the text. */
#include "text_engine/charactron.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/layout_masks.h"
#include "text_engine/layout_state.h"
#include "text_engine/plain_masks.h"
#include "text_engine/text_run_ascii.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"
#include "text_engine/width_class.h"

#include <string.h>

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

/* The offsets go through a copy so that the page state never has its
 * address taken and can live in registers. */
static inline void layout_put_word(LayoutPage *page) {
    Uint32 at = page->committed;
    if (page->plain)
        page->drawn += charactron_putrun_ascii(page->ctx, page->bytes, &at, page->word_end,
                                               page->plain_narrow);
    else
        page->drawn += charactron_putrun(page->ctx, page->bytes, &at, page->word_end);
    page->committed = at;
}

/* Ends the pending word at a separator. Returns -1 when the page is full. */
static inline int layout_separator(LayoutPage *page, Sint32 cp) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < page->width && layout_newline(page) < 0)
        return -1;
    layout_put_word(page);
    page->committed = page->scan;
    page->word_end = page->committed;
    page->plain = 1;
    if (cp == '\n') {
        if (page->drawn != 0 && layout_newline(page) < 0)
            return -1;
    } else if (cp == '\f') {
        if (page->drawn != 0)
            return -1;
    } else if (ctx->cells_left < 2) {
        if (layout_newline(page) < 0)
            return -1;
    } else {
        layout_blank_cell(ctx);
    }
    page->width = 0;
    return 0;
}

/* Draws a pending word as soon as it is wider than a line. Returns -1 when
 * the page filled up inside it. */
static inline int layout_long_word_test(LayoutPage *page) {
    if (page->width <= page->ctx->columns)
        return 0;
    Uint32 at = page->committed;
    int cells = layout_long_word(page->ctx, page->bytes, &at, page->word_end);
    page->committed = at;
    if (cells < 0)
        return -1;
    page->drawn += cells;
    page->width = 0;
    page->committed = page->word_end;
    page->plain = 1;
    return 0;
}

/* Takes a run of printable ASCII word characters (0x21..0x7E) at scan, each
 * counted one cell: the same steps as for each character in turn, with the
 * long-word test made where the width first exceeds the line. */
static inline int layout_ascii_word(LayoutPage *page, Uint32 run) {
    Uint32 room = (Uint32)(page->ctx->columns - page->width);
    Uint32 take = run <= room ? run : room + 1;
    page->scan += take;
    page->width += (Sint32)take;
    page->word_end = page->scan;
    return layout_long_word_test(page);
}

static inline int layout_at_ascii_word(const LayoutPage *page) {
    return page->scan < page->limit && (Uint8)(page->bytes[page->scan] - 0x21) < 0x7F - 0x21;
}

/* A code point the scanner returned: a separator, a zero-width character or
 * a word character. Returns -1 when the page is full. */
static inline int layout_code_point(LayoutPage *page, Sint32 cp) {
    if (cp == '\n' || cp == '\f' || cp == ' ')
        return layout_separator(page, cp);
    if (cp != '\t' && cp != '\r')
        page->width += layout_counted_width(page->ctx, cp);
    page->word_end = page->scan;
    page->plain = 0;
    return layout_long_word_test(page);
}

/* The separator steps for a plain word of width cells, ended by the
 * separator at scan, while its putrun only counts. scan moves past the
 * separator. Returns -1 when the page is full; the page end is then scan. */
static inline int layout_counted_word(LayoutPage *page, Uint32 *scan, Uint32 width,
                                      Uint8 separator) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < (Sint32)width && layout_newline(page) < 0)
        return -1;
    charactron_advance(ctx, (int)width);
    page->drawn += (Sint32)width;
    *scan += width + 1;
    if (separator == '\n')
        return page->drawn != 0 ? layout_newline(page) : 0;
    if (ctx->cells_left < 2)
        return layout_newline(page);
    layout_blank_cell(ctx);
    return 0;
}

/* What became of a line taken whole. */
enum { LAYOUT_LINE_TAKEN = 0, LAYOUT_LINE_FULL = -1, LAYOUT_LINE_NOT_PLAIN = 1 };

/* A whole line of plain text (printable ASCII, spaces and line feeds, each
 * byte one cell) from scan, with the cursor at the start of an empty line.
 * The separator steps then end the line at the first of
 *   - a line feed: the next line starts after it;
 *   - a space in the last cell or just after it (fewer than 2 cells left):
 *     the next line starts after the space;
 *   - a word reaching past the last cell: the next line starts with it, if
 *     it is no wider than a line;
 * and every word before that fits. Only the cells up to that point count, so
 * the line is read from masks of its bytes: the cells it uses go to *cells
 * and the bytes it takes, with what ends it, to *taken; the newline is the
 * caller's. A line with other bytes, or one word wider than the line, is left
 * to the word-by-word steps. *drawn is the page's drawn. */
static inline int layout_plain_line(Uint32 columns, Uint64 words, Uint64 spaces, Uint64 line_feeds,
                                    Sint32 *drawn, Uint32 *cells, Uint32 *taken) {
    /* columns is at most 62: the mask holds the line and one byte. */
    const Uint64 line = (2ull << columns) - 1; /* the line's cells and the byte after them */
    if (((words | spaces | line_feeds) & line) != line)
        return LAYOUT_LINE_NOT_PLAIN;

    /* Which end it is changes from line to line, so each is worked out and
     * the one that applies chosen without a branch. The first two ends each
     * take the byte that makes them: stop is the first of them (bit 63 lies
     * beyond the line). */
    const Uint64 stops = (line_feeds | (spaces & 3ull << (columns - 1))) & line;
    const Uint32 stop = (Uint32)__builtin_ctzll(stops | 1ull << 63);
    /* The third: the words reach over the line's last byte, and the line
     * ends with the last space before it, at last. The word after that space
     * is the word reaching over, which must end at a space or a line feed,
     * reach bytes beyond the line's, and be no wider than a line (a wider one
     * is put from where the cursor stands, and other bytes may carry the word
     * on). The shifted words have their top bits clear, so reach is at most
     * 63 - columns. */
    const Uint64 before = spaces & (line >> 1);
    const Uint32 last = 63 - (Uint32)__builtin_clzll(before | 1);
    const Uint32 reach = (Uint32)__builtin_ctzll(~(words >> (columns + 1)));
    const int ended = (int)((spaces | line_feeds) >> (columns + 1) >> reach & 1);
    const int wraps = (before != 0) & (reach <= last) & ended;
    const int at_stop = stops != 0;
    if (!(at_stop | wraps))
        return LAYOUT_LINE_NOT_PLAIN;
    const Uint32 at = at_stop ? stop : last;  /* the byte that ends the line */
    const Uint32 end = at + (Uint32)!at_stop; /* cells used when the newline comes */

    /* Only whether anything is drawn matters, not how much: on a page with
     * nothing drawn yet, the words put before the newline; a line feed with
     * none before it does nothing there. */
    if (*drawn == 0) {
        Uint64 put = words & ((1ull << end) - 1);
        if (put == 0 && (line_feeds >> end & 1))
            return LAYOUT_LINE_NOT_PLAIN;
        *drawn = put != 0;
    }

    *cells = end;
    *taken = at + 1;
    return LAYOUT_LINE_TAKEN;
}

void layout_masks_start(LayoutMasks *masks) {
    masks->sort = plain_masks_chosen();
    masks->bytes = NULL;
    masks->limit = 0;
    masks->base = 0;
    masks->sorted = 0;
    masks->reflow = NULL;
    masks->length = 0;
    masks->font = NULL;
    masks->ascii_narrow = 0;
    masks->line_start = 0;
    masks->line_plain = 0;
    masks->line_words = 0;
}

/* Nothing sorted yet, from base. */
static void layout_masks_restart(LayoutMasks *masks, Uint32 base) {
    masks->base = base;
    masks->sorted = 0;
    masks->line_start = LAYOUT_LINE_UNKNOWN;
}

/* Masks of another text, limit, font or reflow, or from beyond start, are
 * dropped: the lines read only masks of bytes at or after where the page
 * starts. */
static void layout_masks_keep(LayoutMasks *masks, const LayoutPage *page) {
    if (masks->bytes != page->bytes || masks->limit != page->limit || page->scan < masks->base ||
        masks->reflow != page->reflow || masks->font != page->ctx->font) {
        masks->bytes = page->bytes;
        masks->limit = page->limit;
        masks->reflow = page->reflow;
        masks->length = page->length;
        masks->font = page->ctx->font;
        masks->ascii_narrow = font_ascii_narrow(page->ctx->font);
        layout_masks_restart(masks, page->scan);
    }
}

/* The 64 bits of mask from bit 8 * at. */
static inline Uint64 layout_mask_load(const Uint64 *mask, Uint32 at) {
    Uint64 word;
    memcpy(&word, (const Uint8 *)mask + at, sizeof word);
    return SDL_SwapLE64(word);
}

static void layout_masks_add(LayoutMasks *masks, Uint32 blocks) {
    Uint32 done = masks->sorted / 64;
    Uint64 *const rows[BYTE_MASKS_SORTS] = {masks->rows[0] + done, masks->rows[1] + done,
                                            masks->rows[2] + done, masks->rows[3] + done};
    masks->sort(masks->bytes + masks->base + masks->sorted, blocks, rows, BYTE_MASKS_SORTS);
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    for (int sort = 0; sort < BYTE_MASKS_SORTS; sort++)
        for (Uint32 k = done; k < done + blocks; k++)
            masks->rows[sort][k] = SDL_SwapLE64(masks->rows[sort][k]);
#endif
    masks->sorted += 64 * blocks;
    if (masks->reflow)
        layout_masks_reflow(masks, done, blocks);
}

/* The blocks wholly behind scan are done with: the rest move to the front. */
static void layout_masks_slide(LayoutMasks *masks, Uint32 scan) {
    Uint32 behind = (scan - masks->base) / 64, kept = masks->sorted / 64 - behind;
    for (int sort = 0; sort < BYTE_MASKS_SORTS; sort++)
        memmove(masks->rows[sort], masks->rows[sort] + behind, kept * sizeof(Uint64));
    masks->base += 64 * behind;
    masks->sorted = 64 * kept;
}

/* Sorts up to LAYOUT_MASKS_AHEAD more blocks, so that the loads of the next
 * lines find their masks stored well before them; starts again at scan, with
 * two blocks (the text there may not be plain at all), when scan has left
 * the sorted bytes behind. Returns 0 when fewer
 * than 64 bytes are left before limit. */
static int layout_masks_sort(LayoutMasks *masks, Uint32 scan, Uint32 limit) {
    if (limit - scan < 64)
        return 0;
    Uint32 blocks = LAYOUT_MASKS_AHEAD;
    if (scan - masks->base > masks->sorted) {
        layout_masks_restart(masks, scan);
        blocks = 2;
    }
    if (masks->sorted / 64 + blocks > LAYOUT_MASKS_BLOCKS)
        layout_masks_slide(masks, scan);
    Uint32 room = LAYOUT_MASKS_BLOCKS - masks->sorted / 64;
    Uint32 left = (limit - masks->base - masks->sorted) / 64;
    blocks = blocks < room ? blocks : room;
    layout_masks_add(masks, blocks < left ? blocks : left);
    if (scan - masks->base + 64 > masks->sorted) {
        /* Near the limit the blocks stop short of the 64 bytes from scan. */
        layout_masks_restart(masks, scan);
        layout_masks_add(masks, 1);
    }
    return 1;
}

/* The masks of the 64 bytes from scan (which never moves back), as
 * utf8_plain_masks64 would give them there, except that up to 7 of the top
 * bits may read clear in all three, as for a byte that is none of the three
 * kinds, which stops the line and word steps in front of it
 * (fast_paths_test holds the pages made from them equal to
 * layout_page_steps); 0 when fewer than 64 bytes are left before limit. */
static inline int layout_masks_at(LayoutMasks *masks, Uint32 scan, Uint32 limit, Uint64 *words,
                                  Uint64 *spaces, Uint64 *line_feeds) {
    /* A block beyond the 64 bytes from scan is sorted before they are read. */
    if (scan - masks->base + 128 > masks->sorted && !layout_masks_sort(masks, scan, limit))
        return 0;
    const Uint32 off = scan - masks->base;
    const Uint32 at = off / 8, shift = off % 8;
    *words = layout_mask_load(masks->rows[BYTE_MASKS_WORDS], at) >> shift;
    *spaces = layout_mask_load(masks->rows[BYTE_MASKS_SPACES], at) >> shift;
    *line_feeds = layout_mask_load(masks->rows[BYTE_MASKS_LINE_FEEDS], at) >> shift;
    return 1;
}

/* Whole lines of plain text one after another from the start of a line, the
 * row kept apart from the grid until they stop: at a line that is not plain
 * (LAYOUT_LINE_NOT_PLAIN, the cursor at its start), at a newline refused
 * (LAYOUT_LINE_FULL, the cursor where the line left it), or with too few
 * bytes left for the masks (LAYOUT_LINE_NOT_PLAIN too). */
static inline int layout_plain_lines(LayoutPage *page, LayoutMasks *masks, Uint32 *scan,
                                     Uint32 columns) {
    Charactron *ctx = page->ctx;
    const Uint32 limit = page->limit;
    const Sint32 last_row = ctx->rows - 1;
    const Sint32 first_row = ctx->row;
    Sint32 row = first_row;
    Sint32 drawn = page->drawn;
    Uint32 at = *scan;
    int result = LAYOUT_LINE_NOT_PLAIN;
    Uint32 full_cells = 0;
    for (;;) {
        Uint64 words, spaces, line_feeds;
        Uint32 cells, taken;
        if (!layout_masks_at(masks, at, limit, &words, &spaces, &line_feeds) ||
            layout_plain_line(columns, words, spaces, line_feeds, &drawn, &cells, &taken) !=
                LAYOUT_LINE_TAKEN)
            break;
        at += taken;
        if (row >= last_row) {
            result = LAYOUT_LINE_FULL;
            full_cells = cells;
            break;
        }
        row++;
    }
    *scan = at;
    page->drawn = drawn;
    if (row != first_row) {
        ctx->row = (Sint16)row;
        ctx->column = page->start_column;
        ctx->cells_left = (Sint8)columns;
    }
    if (result == LAYOUT_LINE_FULL) {
        /* Where the refused newline leaves the cursor. */
        ctx->cells_left = (Sint8)(columns - full_cells);
        ctx->column = (Sint16)(page->start_column + (Sint32)full_cells * (2 * ctx->direction + 1));
    }
    return result;
}

/* While measuring, a stretch of plain words each ended by a space or a line
 * feed goes through the separator steps word by word, found from a mask of
 * the next 64 bytes; it stops in front of anything else (a word that may be
 * wider than a line among them), with no word pending. Returns -1 when the
 * page is full. */
static int layout_plain_words(LayoutPage *page) {
    Uint32 scan = page->scan;
    LayoutMasks *masks = page->masks;
    int full = 0;
    /* Held apart from the grid, whose cursor the steps store into. */
    const Uint32 columns = (Uint32)page->ctx->columns;
    const int whole_lines = columns <= 62;
    for (;;) {
        Uint64 words, spaces, line_feeds;
        if (!layout_masks_at(masks, scan, page->limit, &words, &spaces, &line_feeds))
            break;
        if (whole_lines && (Uint32)page->ctx->cells_left == columns) {
            int taken = layout_plain_lines(page, masks, &scan, columns);
            if (taken == LAYOUT_LINE_FULL) {
                full = 1;
                break;
            }
            if (!layout_masks_at(masks, scan, page->limit, &words, &spaces, &line_feeds))
                break;
        }
        Uint32 width = ~words ? (Uint32)__builtin_ctzll(~words) : 64;
        if (width >= 64)
            break;
        Uint8 separator = spaces >> width & 1 ? ' ' : line_feeds >> width & 1 ? '\n' : 0;
        if (width > columns || separator == 0)
            break;
        if (layout_counted_word(page, &scan, width, separator) < 0) {
            full = 1;
            break;
        }
    }
    page->scan = scan;
    page->committed = scan;
    page->word_end = scan;
    return full ? -1 : 0;
}

static void layout_end_of_text(LayoutPage *page) {
    if (page->ctx->cells_left < page->width && layout_newline(page) < 0)
        return;
    layout_put_word(page);
}

/* The bytes from at, before end, that equal one of a and b. */
static inline Uint32 layout_byte_run(const Uint8 *bytes, Uint32 at, Uint32 end, Uint8 a, Uint8 b) {
    Uint32 from = at;
    while (at < end && (bytes[at] == a || bytes[at] == b))
        at++;
    return at - from;
}

/* With no word pending, a run of one control character that is counted but
 * never drawn (0..8, 11, 14..31), or of line feeds and form feeds before
 * anything is drawn on the page, taken at once. The controls are the steps
 * of a word wider than a line again and again, each time putting nothing,
 * and the rest is left pending; the feeds have no effect at all. Returns
 * whether a run was taken. fast_paths_test holds it equal to
 * layout_page_steps. */
static inline int layout_idle_run(LayoutPage *page) {
    if (page->scan >= page->limit)
        return 0;
    Uint8 byte = page->bytes[page->scan];
    if (byte >= ' ')
        return 0;
    if (byte == '\n' || byte == '\f') {
        if (page->drawn != 0)
            return 0;
        Uint32 run = layout_byte_run(page->bytes, page->scan, page->limit, '\n', '\f');
        /* With reflow, a line feed with a feed after it has a blank or
         * indented line after it, and one with a line feed before it a blank
         * line before it: both are hard. The run's last may be soft. */
        const Uint8 *last = page->bytes + page->scan + run - 1;
        if (page->reflow && *last == '\n' && (run == 1 || last[-1] != '\n') && --run == 0)
            return 0;
        page->scan += run;
        page->committed = page->scan;
        page->word_end = page->scan;
        return 1;
    }
    if (byte == '\t' || byte == '\r')
        return 0;
    Uint32 run = layout_byte_run(page->bytes, page->scan, page->limit, byte, byte);
    Uint32 cells = (Uint32)layout_counted_width(page->ctx, byte);
    Uint32 word = (Uint32)page->ctx->columns / cells + 1; /* the controls of one long word */
    Uint32 left = run % word;
    page->scan += run;
    page->committed = page->scan - left;
    page->word_end = page->scan;
    page->width = (Sint32)(left * cells);
    page->plain = 0;
    return 1;
}

int layout_page(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end) {
    return layout_page_reflow(ctx, span, start, end, NULL);
}

int layout_page_reflow(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                       const ReflowBreaks *breaks) {
    LayoutMasks masks;
    layout_masks_start(&masks);
    return layout_page_masked(ctx, span, start, end, breaks, &masks);
}

int layout_page_masked(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                       const ReflowBreaks *breaks, LayoutMasks *masks) {
    breaks = reflow_in_effect(breaks);
    LayoutPage page;
    page.ctx = ctx;
    page.masks = masks;
    page.bytes = span->data;
    page.limit = layout_limit(span, end);
    page.length = (Uint32)(span->length > 0 ? span->length : 0);
    page.scan = (Uint32)*start;
    page.reflow = breaks;
    layout_masks_keep(masks, &page);
    page.committed = page.scan;
    page.word_end = page.scan;
    page.width = 0;
    page.drawn = 0;
    page.plain = 1;
    page.plain_narrow = text_run_ascii_narrow(ctx->font);
    page.classes = width_class_table(ctx->font);
    charactron_clear(ctx);
    page.start_column = ctx->column;
    const int ascii_narrow = font_ascii_narrow(ctx->font);

    const int counts = charactron_putrun_counts(ctx, page.plain_narrow) && ascii_narrow;
    const int measuring = charactron_measuring(ctx) && ctx->columns >= 2;

    utf8_warnings_hold();
    for (;;) {
        if (page.committed == page.scan) {
            if (layout_idle_run(&page))
                continue;
            if (counts && layout_plain_words(&page) < 0)
                break;
            if (measuring && page.committed == page.scan && layout_glyph_words(&page) < 0)
                break;
        }
        /* After a run the next byte ends it, so the scanner reads it next. */
        if (ascii_narrow && layout_at_ascii_word(&page) &&
            layout_ascii_word(&page, utf8_ascii_run(page.bytes, page.scan, page.limit, ' ')) < 0)
            break;
        /* Most words end at a space: the scanner would return it as it stands. */
        if (page.scan < page.limit && page.bytes[page.scan] == ' ') {
            page.scan++;
            if (layout_separator(&page, ' ') < 0)
                break;
            continue;
        }
        Uint32 scan = page.scan;
        Sint32 cp = utf8_next_inline(page.bytes, &scan, page.limit);
        page.scan = scan;
        if (cp < 0) {
            layout_end_of_text(&page);
            break;
        }
        if (breaks && (cp == '\t' || cp == '\n' || cp == '\r'))
            cp = layout_reflowed(&page, scan, cp);
        if (layout_code_point(&page, cp) < 0)
            break;
    }
    utf8_warnings_release();

    if (end != NULL)
        *end = (Sint32)page.committed;
    return 0;
}
