/* One page of word-wrapped text, laid out from a byte offset in a book.
 * The same pass serves measuring and drawing: the grid operations decide
 * whether pixels are touched, the layout only moves through the text. */
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/layout_masks.h"
#include "text_engine/layout_reflow.h"
#include "text_engine/layout_state.h"
#include "text_engine/plain_masks.h"
#include "text_engine/text_run_ascii.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"
#include "text_engine/vector_kinds.h"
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

/* Takes the run of printable ASCII word characters (0x21..0x7E) at scan,
 * each counted one cell, as far as the first that makes the word wider than
 * the line: the same steps as for each character in turn, with the long-word
 * test made there. The run is read no further, so that a turn inside a long
 * word costs no more than a line. */
static inline int layout_ascii_word(LayoutPage *page) {
    Uint32 room = (Uint32)(page->ctx->columns - page->width);
    Uint32 end = page->limit - page->scan > room + 1 ? page->scan + room + 1 : page->limit;
    Uint32 take = utf8_ascii_run(page->bytes, page->scan, end, ' ');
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
 * separator of size bytes after it, while its putrun only counts. scan
 * moves past the separator. Returns -1 when the page is full; the page end
 * is then scan. */
static inline int layout_counted_word(LayoutPage *page, Uint32 *scan, Uint32 width, Uint8 separator,
                                      Uint32 size) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < (Sint32)width && layout_newline(page) < 0)
        return -1;
    charactron_advance(ctx, (int)width);
    page->drawn += (Sint32)width;
    *scan += width + size;
    if (separator == '\n')
        return page->drawn != 0 ? layout_newline(page) : 0;
    if (ctx->cells_left < 2)
        return layout_newline(page);
    layout_blank_cell(ctx);
    return 0;
}

/* Whether the line feed of the masks at bytes is a tab or carriage return
 * read with the line feed after it, two bytes (layout_masks_pair); not a
 * carriage return alone that reflow reads as a line feed. */
static inline int layout_paired(const Uint8 *bytes, int line_feed) {
    return line_feed && bytes[0] != '\n' && bytes[1] == '\n';
}

/* What became of a line taken whole. */
enum { LAYOUT_LINE_TAKEN = 0, LAYOUT_LINE_FULL = -1, LAYOUT_LINE_NOT_PLAIN = 1 };

/* first when which is 1, else second, chosen without a branch: which end a
 * line has changes from line to line, and a branch on it would miss on
 * about every third. The empty asm keeps the compiler from working out
 * first only when it is chosen, behind such a branch. */
static inline Uint32 layout_either(int which, Uint32 first, Uint32 second) {
    __asm__ volatile("" : "+r"(first));
    return which ? first : second;
}

/* How a line taken whole ends: the cell that ends it (the next line begins
 * after it), whether that cell is a line feed (layout_plain_line leaves that
 * to its caller, which has the masks), the cells the line uses on
 * its last row when the newline comes, and the rows it fills before that
 * row (a word wider than a line at its start fills them). */
typedef struct LayoutLineEnd {
    Uint32 last;
    int feed;
    Uint32 cells;
    Uint32 rows;
} LayoutLineEnd;

/* W / (columns + 1) for W below 64 is (W * layout_line_eleventh(columns))
 * >> 16: the error of the product stays below what the quotient needs. */
static inline Uint32 layout_line_eleventh(Uint32 columns) {
    return 65536 / (columns + 1) + 1;
}

/* A whole line of plain text (printable ASCII, spaces and line feeds, each
 * one cell) from the masks' first cell, with the cursor at the start of an
 * empty line. The separator steps then end the line at the first of
 *   - a line feed: the next line starts after it;
 *   - a space in the last cell or just after it (fewer than 2 cells left):
 *     the next line starts after the space;
 *   - a word reaching past the last cell: the next line starts with it, if
 *     it is no wider than a line;
 * and every word before that fits. Only the cells up to that point count, so
 * the line is read from masks of its cells: what ends it goes to *end; the
 * newline is the caller's. A line with other bytes, or one word wider than
 * the line, is left to the word-by-word steps (or to layout_long_line). *drawn
 * is the page's drawn. A tab or carriage return just before a line feed
 * reads as the line feed (layout_masks_pair): the caller takes its two bytes
 * when the line ends there, the word it ends counts it no cell, and the
 * steps put it with the word and consume the line feed after it. */
static inline __attribute__((always_inline)) int
layout_plain_line_end(Uint32 columns, Uint64 words, Uint64 spaces, Uint64 line_feeds, Sint32 *drawn,
                      LayoutLineEnd *end) {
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
    const Uint32 at = layout_either(at_stop, stop, last); /* the byte that ends the line */
    const Uint32 cells = at + (Uint32)!at_stop;           /* cells used when the newline comes */

    /* Only whether anything is drawn matters, not how much: on a page with
     * nothing drawn yet, the words put before the newline; a line feed with
     * none before it does nothing there. */
    if (*drawn == 0) {
        Uint64 put = words & ((1ull << cells) - 1);
        if (put == 0 && (line_feeds >> cells & 1))
            return LAYOUT_LINE_NOT_PLAIN;
        *drawn = put != 0;
    }

    end->last = at;
    end->cells = cells;
    end->rows = 0;
    return LAYOUT_LINE_TAKEN;
}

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
 * to the word-by-word steps. *drawn is the page's drawn. A tab or carriage
 * return just before a line feed reads as the line feed (layout_masks_pair),
 * whose two bytes it takes: the word it ends counts it no cell, and the
 * steps put it with the word and consume the line feed after it; bytes are
 * the line's, or null when the masks have no such pairs. */
static inline __attribute__((always_inline)) int
layout_plain_line(const Uint8 *bytes, Uint32 columns, Uint64 words, Uint64 spaces,
                  Uint64 line_feeds, Sint32 *drawn, Uint32 *cells, Uint32 *taken) {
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
    const Uint32 at = layout_either(at_stop, stop, last); /* the byte that ends the line */
    const Uint32 end = at + (Uint32)!at_stop;             /* cells used when the newline comes */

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
    *taken = at + 1 + (bytes != NULL && layout_paired(bytes + at, (int)(line_feeds >> at & 1)));
    return LAYOUT_LINE_TAKEN;
}

/* The line that layout_plain_line leaves when a word wider than a line
 * fills it from its first cell, ended by a line feed: the long word's steps
 * put it chunk by chunk of columns + 1 cells, wrapping at each line end (the
 * k-th chunk ends k cells into row k), and the rest of r cells goes with the
 * line feed after them, or on a row of its own when it does not fit there. */
static inline __attribute__((always_inline)) int layout_long_line(Uint32 columns, Uint32 eleventh,
                                                                  Uint64 words, Uint64 line_feeds,
                                                                  Sint32 *drawn,
                                                                  LayoutLineEnd *end) {
    const Uint64 line = (2ull << columns) - 1;
    if ((words & line) != line || ~words == 0)
        return LAYOUT_LINE_NOT_PLAIN;
    const Uint32 width = (Uint32)__builtin_ctzll(~words);
    const Uint32 chunks = width * eleventh >> 16;
    if (!(line_feeds >> width & 1) || chunks > columns)
        return LAYOUT_LINE_NOT_PLAIN;
    const Uint32 rest = width - chunks * (columns + 1);
    const Uint32 apart = columns - chunks < rest;
    *drawn = 1;
    end->last = width;
    end->feed = 1;
    end->cells = apart ? rest : chunks + rest;
    end->rows = chunks + apart;
    return LAYOUT_LINE_TAKEN;
}

void layout_masks_start(LayoutMasks *masks) {
    masks->sort = plain_masks_chosen();
    /* With the masks of AVX2 or AVX-512, whose processors have BMI2. */
    masks->cells = plain_masks_which(masks->sort) >= PLAIN_MASKS_AVX2 && vectors_bmi2();
    masks->short_lines = 0;
    masks->ended = 0;
    masks->bytes = NULL;
    masks->limit = 0;
    masks->base = 0;
    masks->sorted = 0;
    masks->paired = 0;
    masks->reflow = NULL;
    masks->length = 0;
    masks->font = NULL;
    masks->ascii_narrow = 0;
    masks->line_start = 0;
    masks->line_plain = 0;
    masks->line_words = 0;
    reflow_row_masks_forget(&masks->reflow_rows);
}

/* Nothing sorted yet, from base. */
static void layout_masks_restart(LayoutMasks *masks, Uint32 base) {
    masks->base = base;
    masks->sorted = 0;
    masks->paired = 0;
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

/* Block k of a row, stored as little-endian bytes. */
static inline Uint64 layout_row(const Uint64 *row, Uint32 k) {
    return SDL_SwapLE64(row[k]);
}

/* Of the 64 bytes from at (before the limit, as the byte after them is),
 * those that the scanner passes over alone: bytes from 0x80 up with none
 * such beside them, which begin no sequence and continue none. */
static inline Uint64 layout_stray_bytes(const LayoutMasks *masks, Uint32 at) {
    const Uint8 *bytes = masks->bytes;
    Uint64 high = byte_masks_high64(bytes + at);
    Uint64 before = at > 0 ? bytes[at - 1] >> 7 : 0;
    Uint64 after = at + 64 < masks->limit ? bytes[at + 64] >> 7 : 1;
    return high & ~(high << 1 | before) & ~(high >> 1 | after << 63);
}

/* The line feeds and zeros of the blocks [done, done + blocks) just sorted,
 * and of the block before them, whose last byte waited for them. A tab or
 * carriage return that takes no cell (with reflow, a carriage return)
 * followed by a line feed reads as the line feed, the two bytes as one (a
 * line feed after a tab or carriage return stays marked, but the lines and
 * words take it with that byte). */
static void layout_masks_pair(LayoutMasks *masks, Uint32 done, Uint32 blocks, Uint64 others_any) {
    Uint64 *const line_feeds = masks->rows[BYTE_MASKS_LINE_FEEDS];
    const Uint64 *const tabs_returns = masks->rows[BYTE_MASKS_TABS_RETURNS];
    const Uint64 *const spaces = masks->rows[BYTE_MASKS_SPACES];
    const Uint64 *const words = masks->rows[BYTE_MASKS_WORDS];
    Uint32 last = done + blocks;
    if (others_any == 0) {
        /* None of the new blocks has a byte to look at; only the block before
         * them may still pair its last byte with their first line feed. No
         * more than LAYOUT_MASKS_AHEAD are sorted at a time, and clearing
         * that many takes a few stores where a length of blocks took a loop. */
        memset(masks->zeros + done, 0, LAYOUT_MASKS_AHEAD * sizeof(Uint64));
        last = done;
    }
    for (Uint32 k = done > 0 ? done - 1 : 0; k < last; k++) {
        Uint64 tabs = layout_row(tabs_returns, k), feeds = layout_row(line_feeds, k);
        Uint64 others = ~(layout_row(words, k) | layout_row(spaces, k) | feeds | tabs);
        if ((tabs | others) == 0) {
            /* Most text has none. */
            masks->zeros[k] = 0;
            continue;
        }
        /* With reflow a tab is a space, and a carriage return alone a line
         * feed or a space. */
        Uint64 zero = tabs & ~layout_row(spaces, k) & ~feeds;
        Uint64 next = k + 1 < done + blocks ? layout_row(line_feeds, k + 1) & 1 : 0;
        /* Of the block before, only its last byte was waiting for this one. */
        Uint64 pairs = zero & (k < done ? next << 63 : feeds >> 1 | next << 63);
        line_feeds[k] = SDL_SwapLE64(feeds | pairs);
        masks->paired |= pairs != 0;
        zero &= ~pairs;
        if (others != 0)
            zero |= others & layout_stray_bytes(masks, masks->base + 64 * k);
        masks->zeros[k] = SDL_SwapLE64(zero);
    }
}

static void layout_masks_add(LayoutMasks *masks, Uint32 blocks) {
    Uint32 done = masks->sorted / 64;
    Uint64 *const rows[BYTE_MASKS_SORTS] = {masks->rows[0] + done, masks->rows[1] + done,
                                            masks->rows[2] + done, masks->rows[3] + done};
    Uint64 others =
        masks->sort(masks->bytes + masks->base + masks->sorted, blocks, rows, BYTE_MASKS_SORTS);
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    for (int sort = 0; sort < BYTE_MASKS_SORTS; sort++)
        for (Uint32 k = done; k < done + blocks; k++)
            masks->rows[sort][k] = SDL_SwapLE64(masks->rows[sort][k]);
#endif
    masks->sorted += 64 * blocks;
    layout_masks_pair(masks, done, blocks, others);
}

/* The blocks wholly behind scan are done with: the rest move to the front. */
static void layout_masks_slide(LayoutMasks *masks, Uint32 scan) {
    Uint32 behind = (scan - masks->base) / 64, kept = masks->sorted / 64 - behind;
    for (int sort = 0; sort < BYTE_MASKS_SORTS; sort++)
        memmove(masks->rows[sort], masks->rows[sort] + behind, kept * sizeof(Uint64));
    memmove(masks->zeros, masks->zeros + behind, kept * sizeof(Uint64));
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

/* layout_masks_at's masks, when the blocks they come from are sorted. */
static inline void layout_masks_load(const LayoutMasks *masks, Uint32 scan, Uint64 *words,
                                     Uint64 *spaces, Uint64 *line_feeds) {
    const Uint32 off = scan - masks->base;
    const Uint32 at = off / 8, shift = off % 8;
    *words = layout_mask_load(masks->rows[BYTE_MASKS_WORDS], at) >> shift;
    *spaces = layout_mask_load(masks->rows[BYTE_MASKS_SPACES], at) >> shift;
    *line_feeds = layout_mask_load(masks->rows[BYTE_MASKS_LINE_FEEDS], at) >> shift;
}

/* Whether the 64 bytes from scan need more blocks sorted before they are
 * read: when one beyond them is not sorted yet. The masks must start at or
 * before scan (layout_masks_from). */
static inline int layout_masks_short(const LayoutMasks *masks, Uint32 scan) {
    return scan - masks->base + 128 > masks->sorted;
}

/* Where a stretch read from the masks begins: a word that looked ahead
 * near the limit may have started them again past its start and then been
 * left to the steps, which took it from that start. */
static inline void layout_masks_from(LayoutMasks *masks, Uint32 scan) {
    if (scan < masks->base)
        layout_masks_restart(masks, scan);
}

/* The masks of the 64 bytes from scan (which never moves back), as
 * utf8_plain_masks64 would give them there, except that up to 7 of the top
 * bits may read clear in all three, as for a byte that is none of the three
 * kinds, which stops the line and word steps in front of it
 * (fast_paths_test holds the pages made from them equal to
 * layout_page_steps); 0 when fewer than 64 bytes are left before limit. */
static inline int layout_masks_at(LayoutMasks *masks, Uint32 scan, Uint32 limit, Uint64 *words,
                                  Uint64 *spaces, Uint64 *line_feeds) {
    if (layout_masks_short(masks, scan) && !layout_masks_sort(masks, scan, limit))
        return 0;
    layout_masks_load(masks, scan, words, spaces, line_feeds);
    return 1;
}

/* The zeros of the 64 bytes from scan as layout_masks_at gives the other
 * rows, just after it has. */
static inline Uint64 layout_masks_zeros_at(const LayoutMasks *masks, Uint32 scan) {
    const Uint32 off = scan - masks->base;
    return layout_mask_load(masks->zeros, off / 8) >> off % 8;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LAYOUT_CELLS_BMI2 1

/* The masks of the cells of the bytes from at, the bytes that take no cell
 * (the zeros) left out: two aligned words of each row, 128 bytes from the
 * word that holds at, squeezed together. The cells past the bytes read as
 * none of the three kinds. The bytes of the masks must be sorted 128 bytes
 * past at (not layout_masks_short, which sorting near the limit may leave). */
typedef struct LayoutCells {
    Uint64 words, spaces, line_feeds;
    Uint64 keep_low, keep_high; /* the bytes of each word that are cells */
    Uint32 low;                 /* cells of the first word */
    Uint32 shift;               /* at less the first word's first byte */
} LayoutCells;

__attribute__((target("bmi2,popcnt"))) static inline Uint64
layout_cells_row(const Uint64 *row, Uint32 word, const LayoutCells *cells) {
    Uint64 low = _pext_u64(layout_mask_load(row, word), cells->keep_low);
    Uint64 high = _pext_u64(layout_mask_load(row, word + 8), cells->keep_high);
    return cells->low < 64 ? low | high << cells->low : low;
}

__attribute__((target("bmi2,popcnt"))) static inline void
layout_cells_at(const LayoutMasks *masks, Uint32 at, LayoutCells *cells) {
    const Uint32 off = at - masks->base, word = off / 8;
    cells->shift = off % 8;
    cells->keep_low = ~layout_mask_load(masks->zeros, word) & ~0ull << cells->shift;
    cells->keep_high = ~layout_mask_load(masks->zeros, word + 8);
    cells->low = (Uint32)__builtin_popcountll(cells->keep_low);
    cells->words = layout_cells_row(masks->rows[BYTE_MASKS_WORDS], word, cells);
    cells->spaces = layout_cells_row(masks->rows[BYTE_MASKS_SPACES], word, cells);
    cells->line_feeds = layout_cells_row(masks->rows[BYTE_MASKS_LINE_FEEDS], word, cells);
}

/* The bytes from at up to and with the byte of cell cell. */
__attribute__((target("bmi2,popcnt"))) static inline Uint32
layout_cells_bytes(const LayoutCells *cells, Uint32 cell) {
    Uint32 byte = cell < cells->low
                      ? (Uint32)__builtin_ctzll(_pdep_u64(1ull << cell, cells->keep_low))
                      : 64 + (Uint32)__builtin_ctzll(
                                 _pdep_u64(1ull << (cell - cells->low), cells->keep_high));
    return byte + 1 - cells->shift;
}

/* layout_plain_line over the cells of the bytes from at, for a line that
 * holds bytes of no cell: the bytes it takes go to *taken. */
__attribute__((target("bmi2,popcnt"))) static inline int
layout_cells_line(const LayoutMasks *masks, Uint32 at, Uint32 columns, Uint32 eleventh,
                  Sint32 *drawn, LayoutLineEnd *end, Uint32 *taken) {
    LayoutCells cells;
    layout_cells_at(masks, at, &cells);
    /* A word wider than the line is told at once from a line that is not. */
    int result = layout_long_line(columns, eleventh, cells.words, cells.line_feeds, drawn, end);
    if (result != LAYOUT_LINE_TAKEN)
        result =
            layout_plain_line_end(columns, cells.words, cells.spaces, cells.line_feeds, drawn, end);
    if (result == LAYOUT_LINE_TAKEN) {
        end->feed = (int)(cells.line_feeds >> end->last & 1);
        *taken = layout_cells_bytes(&cells, end->last);
    }
    return result;
}
#endif

/* Short lines, as many as the masks loaded at *at hold: a line feed with
 * fewer than columns cells before it, all of them words and spaces, ends a
 * line that holds every word before it, whatever the spaces (none is in the
 * last cell, where it would end the line). The masks
 * move past each line taken; the cells shifted in read as none of the three
 * kinds, so that a line not wholly in the load is left to the caller.
 * Returns the lines taken, or with *full set the line whose newline was
 * refused, the cursor at *full_cells. */
static inline __attribute__((always_inline)) Uint32
layout_short_lines(const Uint8 *bytes, Uint32 *at, Uint64 words, Uint64 spaces, Uint64 line_feeds,
                   Uint32 columns, Sint32 *drawn, Sint32 *row, Sint32 last_row, int *full,
                   Uint32 *full_cells, const int paired) {
    Uint32 lines = 0;
    for (;;) {
        const Uint32 stop = (Uint32)__builtin_ctzll(line_feeds | 1ull << 63);
        const Uint64 before = (1ull << stop) - 1;
        if (stop + 1 > columns || ((words | spaces) & before) != before)
            return lines;
        if (*drawn == 0) {
            /* A line feed with nothing before it does nothing here. */
            if ((words & before) == 0)
                return lines;
            *drawn = 1;
        }
        const Uint32 size = stop + 1 + (paired && layout_paired(bytes + *at + stop, 1));
        *at += size;
        lines++;
        if (*row >= last_row) {
            *full = 1;
            *full_cells = stop;
            return lines;
        }
        *row += 1;
        words >>= size;
        spaces >>= size;
        line_feeds >>= size;
    }
}

/* The rows of a run of whole lines, kept apart from the grid until they
 * stop: at is where the next line begins, full_cells the cursor's cells
 * when a newline was refused. */
typedef struct LayoutLines {
    Uint32 at;
    Sint32 row;
    Sint32 last_row;
    Sint32 drawn;
    Uint32 full_cells;
} LayoutLines;

#if LAYOUT_CELLS_BMI2
/* Lines with bytes of no cell one after another, each read from the masks
 * of its cells (layout_cells_line) and taken whole as the lines of
 * layout_plain_lines are; kept out of their loop, whose registers it would
 * take. Returns the lines taken, with *full set when the last one's newline
 * was refused. */
__attribute__((target("bmi2,popcnt"), noinline)) static Uint32
layout_cells_lines(const LayoutPage *page, LayoutMasks *masks, Uint32 columns, LayoutLines *lines,
                   int *full) {
    const Uint32 eleventh = layout_line_eleventh(columns);
    Uint32 taken_lines = 0;
    for (;;) {
        /* Near the limit the masks may still stop short of the 128 bytes. */
        if (layout_masks_short(masks, lines->at) &&
            (!layout_masks_sort(masks, lines->at, page->limit) ||
             layout_masks_short(masks, lines->at)))
            return taken_lines;
        LayoutLineEnd end;
        Uint32 taken;
        Sint32 drawn = lines->drawn;
        if (layout_cells_line(masks, lines->at, columns, eleventh, &drawn, &end, &taken) !=
                LAYOUT_LINE_TAKEN ||
            lines->row + (Sint32)end.rows > lines->last_row) {
            return taken_lines;
        }
        lines->drawn = drawn;
        lines->at +=
            taken + (masks->paired && layout_paired(page->bytes + lines->at + taken - 1, end.feed));
        lines->row += (Sint32)end.rows;
        taken_lines++;
        if (lines->row >= lines->last_row) {
            *full = 1;
            lines->full_cells = end.cells;
            return taken_lines;
        }
        lines->row++;
    }
}
#endif

/* The line at lines->at that the masks of its bytes do not take whole: a
 * word wider than a line at its start may, and with BMI2 the masks of its
 * cells, and of the lines after it, when it has bytes of no cell (bytes of
 * no cell read as none of the kinds in the masks of the bytes, so that what
 * those take is taken rightly). Kept out of the lines' loop, whose
 * registers it would take. Returns LAYOUT_LINE_TAKEN when lines were taken,
 * LAYOUT_LINE_FULL when the last one's newline was refused, or
 * LAYOUT_LINE_NOT_PLAIN. */
static __attribute__((noinline)) int layout_lines_aside(const LayoutPage *page, LayoutMasks *masks,
                                                        Uint32 columns, Uint64 words,
                                                        Uint64 line_feeds, LayoutLines *lines) {
    LayoutLineEnd end;
    Sint32 drawn = lines->drawn;
    if (layout_long_line(columns, layout_line_eleventh(columns), words, line_feeds, &drawn, &end) ==
            LAYOUT_LINE_TAKEN &&
        lines->row + (Sint32)end.rows <= lines->last_row) {
        lines->drawn = drawn;
        lines->at +=
            end.last + 1 + (masks->paired && layout_paired(page->bytes + lines->at + end.last, 1));
        lines->row += (Sint32)end.rows;
        if (lines->row >= lines->last_row) {
            lines->full_cells = end.cells;
            return LAYOUT_LINE_FULL;
        }
        lines->row++;
        return LAYOUT_LINE_TAKEN;
    }
    /* A long word that would fill the page is left to the steps, which find
     * where. */
#if LAYOUT_CELLS_BMI2
    if (masks->cells && !layout_masks_short(masks, lines->at) &&
        layout_masks_zeros_at(masks, lines->at) != 0) {
        int full = 0;
        if (layout_cells_lines(page, masks, columns, lines, &full) > 0)
            return full ? LAYOUT_LINE_FULL : LAYOUT_LINE_TAKEN;
    }
#endif
    return LAYOUT_LINE_NOT_PLAIN;
}

/* Whole lines of plain text one after another from the start of a line, the
 * row kept apart from the grid until they stop: at a line that is not plain
 * (LAYOUT_LINE_NOT_PLAIN, the cursor at its start), at a newline refused
 * (LAYOUT_LINE_FULL, the cursor where the line left it), or with too few
 * bytes left for the masks (LAYOUT_LINE_NOT_PLAIN too); what the masks of
 * the bytes do not take goes to layout_lines_aside. */
static inline __attribute__((always_inline)) int
layout_plain_lines_paired(LayoutPage *page, LayoutMasks *masks, Uint32 *scan, Uint32 columns,
                          const int paired, const int shorts) {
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
        /* Sorting more blocks may have found the first pair. */
        if (layout_masks_short(masks, at) &&
            (!layout_masks_sort(masks, at, limit) || (!paired && masks->paired)))
            break;
        layout_masks_load(masks, at, &words, &spaces, &line_feeds);
        Uint32 cells, taken;
        if (layout_plain_line(paired ? page->bytes + at : NULL, columns, words, spaces, line_feeds,
                              &drawn, &cells, &taken) != LAYOUT_LINE_TAKEN) {
            LayoutLines lines = {at, row, last_row, drawn, 0};
            int aside = layout_lines_aside(page, masks, columns, words, line_feeds, &lines);
            at = lines.at;
            row = lines.row;
            drawn = lines.drawn;
            if (aside == LAYOUT_LINE_FULL) {
                result = LAYOUT_LINE_FULL;
                full_cells = lines.full_cells;
                break;
            }
            if (aside == LAYOUT_LINE_TAKEN)
                continue;
            break;
        }
        at += taken;
        if (row >= last_row) {
            result = LAYOUT_LINE_FULL;
            full_cells = cells;
            break;
        }
        row++;
        /* Short lines may follow in what is loaded, after one (not blank).
         * Such a line ends at a line feed on most grids; on the others the
         * short lines find none. */
        if (shorts && taken - 2 <= 14) {
            int full = 0;
            layout_short_lines(page->bytes, &at, words >> taken, spaces >> taken,
                               line_feeds >> taken, columns, &drawn, &row, last_row, &full,
                               &full_cells, paired);
            if (full) {
                result = LAYOUT_LINE_FULL;
                break;
            }
        }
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

/* Text with tabs or carriage returns before its line feeds is read with a
 * loop of its own, so that the rest reads none of their bytes. Apart from
 * the words' loop, whose registers the lines' would share. */
static __attribute__((noinline)) int layout_plain_lines(LayoutPage *page, LayoutMasks *masks,
                                                        Uint32 *scan, Uint32 columns) {
    const Uint32 from = *scan;
    const Sint32 row = page->ctx->row;
    int result;
    if (masks->short_lines)
        result = masks->paired ? layout_plain_lines_paired(page, masks, scan, columns, 1, 1)
                               : layout_plain_lines_paired(page, masks, scan, columns, 0, 1);
    else
        result = masks->paired ? layout_plain_lines_paired(page, masks, scan, columns, 1, 0)
                               : layout_plain_lines_paired(page, masks, scan, columns, 0, 0);
    /* Lines of fewer than 16 bytes on average send the next lines to the
     * loop that takes several of them to a load; prose keeps its loop free
     * of the test. */
    const Sint32 rows = page->ctx->row - row;
    if (rows >= 2)
        masks->short_lines = *scan - from < 16 * (Uint32)rows;
    return result;
}

/* Moves the cursor over count cells put one by one from where it stands,
 * wrapping at each line end, as layout_long_word puts narrow characters;
 * count is no more than the page has left. */
static void layout_flow(LayoutPage *page, Uint32 count) {
    Charactron *ctx = page->ctx;
    const Uint32 columns = (Uint32)ctx->columns, left = (Uint32)ctx->cells_left;
    const int step = 2 * ctx->direction + 1;
    if (count <= left) {
        ctx->column = (Sint16)(ctx->column + (Sint32)count * step);
        ctx->cells_left = (Sint8)(left - count);
        return;
    }
    Uint32 beyond = count - left, lines = (beyond + columns - 1) / columns;
    Uint32 placed = beyond - (lines - 1) * columns;
    ctx->row = (Sint16)(ctx->row + (Sint32)lines);
    ctx->column = (Sint16)(page->start_column + (Sint32)placed * step);
    ctx->cells_left = (Sint8)(columns - placed);
}

/* The offset just past the count-th word character (0x21..0x7E) from at,
 * all of them before limit. */
static Uint32 layout_after_chars(const Uint8 *bytes, Uint32 at, Uint32 count) {
    for (; count > 0; at++)
        count -= (Uint8)(bytes[at] - 0x21) < 0x7F - 0x21;
    return at;
}

/* The bits set in bits, added up in the word itself: without a processor's
 * own count the compiler would call a library routine. */
static inline Uint32 layout_popcount(Uint64 bits) {
    bits -= bits >> 1 & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + (bits >> 2 & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (Uint32)((bits * 0x0101010101010101ull) >> 56);
}

/* The width of a long word at which the chunks it flushes no longer fit in
 * the capacity cells the page has left. */
static inline Uint32 layout_overflow(Uint32 capacity, Uint32 columns) {
    return (capacity / (columns + 1) + 1) * (columns + 1);
}

/* What became of a word taken by layout_masked_word. */
enum { LAYOUT_WORD_LEFT = 0, LAYOUT_WORD_TAKEN = 1, LAYOUT_WORD_FULL = -1 };

/* While measuring, with no word pending, a word at scan of printable ASCII
 * (each one cell) and bytes that take none (tabs and carriage returns as
 * designed, stray bytes from 0x80 up that the scanner passes over), ended by
 * a space or a line feed: its separator steps, and when it is wider than a
 * line the long word's steps, which put it chunk by chunk of columns + 1
 * cells from the cursor, wrapping at each line end, and leave the rest as a
 * word of its own. Found from the masks 56 bytes at a time, and read no
 * further than the page can hold. Returns LAYOUT_WORD_LEFT (nothing done)
 * for any other word; *scan then stays; else it moves past the separator,
 * or when the page filled (LAYOUT_WORD_FULL) to where the next page begins.
 * fast_paths_test holds it equal to layout_page_steps. */
static int layout_masked_word(LayoutPage *page, LayoutMasks *masks, Uint32 *scan) {
    Charactron *ctx = page->ctx;
    const Uint32 start = *scan, columns = (Uint32)ctx->columns;
    const Uint32 left = (Uint32)(ctx->cells_left > 0 ? ctx->cells_left : 0);
    const Uint32 capacity = left + (Uint32)(ctx->rows - 1 - ctx->row) * columns;
    Uint32 at = start, width = 0, separator = 0;
    layout_masks_from(masks, start);
    for (;;) {
        Uint64 words, spaces, line_feeds;
        if (!layout_masks_at(masks, at, page->limit, &words, &spaces, &line_feeds))
            return LAYOUT_WORD_LEFT;
        const Uint64 window = (1ull << 56) - 1;
        Uint64 ends = (spaces | line_feeds) & window;
        Uint32 run = ends ? (Uint32)__builtin_ctzll(ends) : 56;
        const Uint64 before = (1ull << run) - 1;
        if (~(words | layout_masks_zeros_at(masks, at)) & before)
            return LAYOUT_WORD_LEFT;
        Uint32 cells = layout_popcount(words & before);
        if (width + cells > columns && width + cells >= layout_overflow(capacity, columns)) {
            /* The page fills inside the word. */
            layout_flow(page, capacity);
            page->drawn += capacity != 0;
            *scan = layout_after_chars(page->bytes, start, capacity);
            return LAYOUT_WORD_FULL;
        }
        width += cells;
        at += run;
        if (run < 56) {
            separator = spaces >> run & 1 ? ' ' : '\n';
            break;
        }
    }
    Uint32 flushed = width > columns ? width / (columns + 1) * (columns + 1) : 0;
    if (flushed > 0) {
        layout_flow(page, flushed);
        page->drawn += 1;
    }
    /* The rest, a word of its own, and the separator. */
    Uint32 rest = width - flushed;
    if (ctx->cells_left < (Sint32)rest && layout_newline(page) < 0) {
        *scan = flushed > 0 ? layout_after_chars(page->bytes, start, flushed) : start;
        return LAYOUT_WORD_FULL;
    }
    charactron_advance(ctx, (int)rest);
    page->drawn += (Sint32)rest;
    *scan = at + 1 + (separator == '\n' && masks->paired && layout_paired(page->bytes + at, 1));
    if (separator == '\n')
        return page->drawn != 0 && layout_newline(page) < 0 ? LAYOUT_WORD_FULL : LAYOUT_WORD_TAKEN;
    if (ctx->cells_left < 2)
        return layout_newline(page) < 0 ? LAYOUT_WORD_FULL : LAYOUT_WORD_TAKEN;
    layout_blank_cell(ctx);
    return LAYOUT_WORD_TAKEN;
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
    layout_masks_from(masks, scan);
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
        Uint8 separator = width >= 64               ? 0
                          : spaces >> width & 1     ? ' '
                          : line_feeds >> width & 1 ? '\n'
                                                    : 0;
        if (width > columns || separator == 0) {
            int taken = layout_masked_word(page, masks, &scan);
            full = taken == LAYOUT_WORD_FULL;
            if (taken != LAYOUT_WORD_TAKEN)
                break;
            continue;
        }
        Uint32 size =
            1 + (masks->paired && layout_paired(page->bytes + scan + width, separator == '\n'));
        if (layout_counted_word(page, &scan, width, separator, size) < 0) {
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

/* The bytes an idle run is made of: a control byte alone, or the feeds
 * (line feeds and form feeds, and as designed the tabs and carriage returns,
 * which take no cell). */
typedef struct LayoutRunKind {
    int feeds; /* else the control byte alone */
    Uint8 control;
    int designed; /* the feeds include tabs and carriage returns */
} LayoutRunKind;

static inline int layout_in_run(LayoutRunKind kind, Uint8 byte) {
    if (!kind.feeds)
        return byte == kind.control;
    return byte == '\n' || byte == '\f' || (kind.designed && (byte == '\t' || byte == '\r'));
}

static inline int layout_same_run(LayoutRunKind a, LayoutRunKind b) {
    return a.feeds == b.feeds && a.control == b.control && a.designed == b.designed;
}

/* Where the idle runs of a text at least LAYOUT_RUN_MEMO_LEAST long end,
 * found by the last pagination and looked up by later pages starting at
 * them: a page that starts with 32 MiB of line feeds is then drawn without
 * reading them all again. Pagination forgets them first, and an entry is
 * only taken for the same text, length, start and kind of run, with its
 * first and last bytes and a sample between still of that kind. */
#define LAYOUT_RUN_MEMO_LEAST (1u << 20)
#define LAYOUT_RUN_MEMO_SLOTS 8
#define LAYOUT_RUN_MEMO_SAMPLES 16

typedef struct LayoutRunMemo {
    const Uint8 *bytes;
    Uint32 length;
    Uint32 start;
    Uint32 end;
    LayoutRunKind kind;
} LayoutRunMemo;

static LayoutRunMemo layout_run_memos[LAYOUT_RUN_MEMO_SLOTS];
static int layout_run_memo_next;

void layout_runs_forget(void) {
    memset(layout_run_memos, 0, sizeof layout_run_memos);
    layout_run_memo_next = 0;
}

static int layout_run_memo_holds(const LayoutRunMemo *memo, const LayoutPage *page, Uint32 at,
                                 LayoutRunKind kind) {
    if (memo->bytes != page->bytes || memo->length != page->length || memo->start != at ||
        !layout_same_run(memo->kind, kind))
        return 0;
    const Uint8 *bytes = page->bytes;
    if (memo->end < memo->length && layout_in_run(kind, bytes[memo->end]))
        return 0;
    Uint32 step = (memo->end - memo->start) / LAYOUT_RUN_MEMO_SAMPLES;
    for (int i = 0; i < LAYOUT_RUN_MEMO_SAMPLES; i++)
        if (!layout_in_run(kind, bytes[memo->start + (Uint32)i * step]))
            return 0;
    return layout_in_run(kind, bytes[memo->end - 1]);
}

/* The bytes of the run at at, before the limit. */
static Uint32 layout_run(const LayoutPage *page, Uint32 at, LayoutRunKind kind) {
    for (int i = 0; i < LAYOUT_RUN_MEMO_SLOTS; i++)
        if (layout_run_memo_holds(&layout_run_memos[i], page, at, kind))
            return (layout_run_memos[i].end < page->limit ? layout_run_memos[i].end : page->limit) -
                   at;
    const Uint8 *bytes = page->bytes;
    const Uint32 limit = page->limit;
    Uint32 end = at;
    if (!kind.feeds)
        while (end < limit && bytes[end] == kind.control)
            end++;
    else if (!kind.designed)
        while (end < limit && (bytes[end] == '\n' || bytes[end] == '\f'))
            end++;
    else
        /* 0x09, 0x0A, 0x0C and 0x0D: bits of 0x3600 below 16. */
        while (end < limit && bytes[end] < 16 && (0x3600 >> bytes[end] & 1))
            end++;
    if (end - at >= LAYOUT_RUN_MEMO_LEAST && (end < page->limit || page->limit == page->length)) {
        LayoutRunMemo *memo = &layout_run_memos[layout_run_memo_next];
        layout_run_memo_next = (layout_run_memo_next + 1) % LAYOUT_RUN_MEMO_SLOTS;
        memo->bytes = bytes;
        memo->length = page->length;
        memo->start = at;
        memo->end = end;
        memo->kind = kind;
    }
    return end - at;
}

/* With no word pending, a run of one control character that is counted but
 * never drawn (0..8, 11, 14..31), or of feeds before anything is drawn on
 * the page, taken at once. The controls are the steps of a word wider than a
 * line again and again, each time putting nothing, and the rest is left
 * pending; the feeds have no effect at all, nor do tabs and carriage returns
 * among them as designed (each a word of no cells, put as nothing), up to
 * the last line feed or form feed. Returns whether a run was taken.
 * fast_paths_test holds it equal to layout_page_steps. */
static inline int layout_idle_run(LayoutPage *page) {
    if (page->scan >= page->limit)
        return 0;
    Uint8 byte = page->bytes[page->scan];
    if (byte >= ' ')
        return 0;
    if (byte == '\n' || byte == '\f' || ((byte == '\t' || byte == '\r') && !page->reflow)) {
        if (page->drawn != 0)
            return 0;
        LayoutRunKind kind = {1, 0, page->reflow == NULL};
        Uint32 run = layout_run(page, page->scan, kind);
        const Uint8 *bytes = page->bytes + page->scan;
        /* Tabs and carriage returns after the last feed begin the next word. */
        while (run > 0 && (bytes[run - 1] == '\t' || bytes[run - 1] == '\r'))
            run--;
        /* With reflow, a line feed with a feed after it has a blank or
         * indented line after it, and one with a line feed before it a blank
         * line before it: both are hard. The run's last may be soft. */
        if (page->reflow && run > 0 && bytes[run - 1] == '\n' &&
            (run == 1 || bytes[run - 2] != '\n'))
            run--;
        if (run == 0)
            return 0;
        page->scan += run;
        page->committed = page->scan;
        page->word_end = page->scan;
        return 1;
    }
    if (byte == '\t' || byte == '\r')
        return 0;
    LayoutRunKind kind = {0, byte, 0};
    Uint32 run = layout_run(page, page->scan, kind);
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
    LayoutPage page;
    page.ctx = ctx;
    page.masks = masks;
    page.bytes = span->data;
    page.limit = layout_limit(span, end);
    page.length = (Uint32)(span->length > 0 ? span->length : 0);
    page.scan = (Uint32)*start;
    page.reflow = breaks;
    layout_masks_keep(masks, &page);
    masks->ended = 0;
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
    if (breaks) {
        layout_reflow_fast(&page);
        if (end != NULL)
            *end = (Sint32)page.committed;
        return 0;
    }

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
        if (ascii_narrow && layout_at_ascii_word(&page) && layout_ascii_word(&page) < 0)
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
            masks->ended = 1;
            layout_end_of_text(&page);
            break;
        }
        if (layout_code_point(&page, cp) < 0)
            break;
    }
    utf8_warnings_release();

    if (end != NULL)
        *end = (Sint32)page.committed;
    return 0;
}
