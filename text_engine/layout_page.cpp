/* One page of word-wrapped text, laid out from a byte offset in a book.
 * The same pass serves measuring and drawing: the grid operations decide
 * whether pixels are touched, the layout only moves through the text. */
#include "text_engine/charactron.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/text_run_ascii.h"
#include "text_engine/utf8_runs.h"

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
    int plain_narrow; /* text_run_ascii_narrow of the font */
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

static void layout_blank_cell(Charactron *ctx) {
    ctx->column += 2 * ctx->direction + 1;
    ctx->cells_left -= 1;
}

/* Ends the pending word at a separator. Returns -1 when the page is full. */
static inline int layout_separator(LayoutPage *page, Sint32 cp) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < page->width && charactron_newline(ctx) < 0)
        return -1;
    layout_put_word(page);
    page->committed = page->scan;
    page->word_end = page->committed;
    page->plain = 1;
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
    if (ctx->cells_left < (Sint32)width && charactron_newline(ctx) < 0)
        return -1;
    charactron_advance(ctx, (int)width);
    page->drawn += (Sint32)width;
    *scan += width + 1;
    if (separator == '\n')
        return page->drawn != 0 ? charactron_newline(ctx) : 0;
    if (ctx->cells_left < 2)
        return charactron_newline(ctx);
    layout_blank_cell(ctx);
    return 0;
}

/* What became of a line taken whole. */
enum { LAYOUT_LINE_TAKEN = 0, LAYOUT_LINE_FULL = -1, LAYOUT_LINE_NOT_PLAIN = 1 };

/* A whole line of plain text (printable ASCII, spaces and line feeds, each
 * byte one cell) from scan, with the cursor at the start of an empty line.
 * The separator steps then end
 * the line at the first of
 *   - a line feed: the next line starts after it;
 *   - a space in the last cell or just after it (fewer than 2 cells left):
 *     the next line starts after the space;
 *   - a word reaching past the last cell: the next line starts with it, if
 *     it is no wider than a line;
 * and every word before that fits. Only the cells up to that point count, so
 * the line is read from masks of its bytes. A line with other bytes, or one
 * word wider than the line, is left to the word-by-word steps. */
static inline int layout_plain_line(LayoutPage *page, Uint32 *scan) {
    Charactron *ctx = page->ctx;
    const Uint32 columns =
        (Uint32)ctx->columns; /* at most 62: the mask holds the line and one byte */
    Uint64 words, spaces, line_feeds;
    utf8_plain_masks64(page->bytes + *scan, &words, &spaces, &line_feeds);
    const Uint64 line = (2ull << columns) - 1; /* the line's cells and the byte after them */
    if (((words | spaces | line_feeds) & line) != line)
        return LAYOUT_LINE_NOT_PLAIN;

    Uint32 end, next; /* cells used when the newline comes; where the next line starts */
    if (spaces >> (columns - 1) & 1) {
        end = columns - 1;
        next = columns;
    } else if (spaces >> columns & 1) {
        end = columns;
        next = columns + 1;
    } else if (line_feeds >> columns & 1) {
        end = columns + 1; /* the line feed below comes first */
        next = end;
    } else {
        Uint64 before = (spaces | line_feeds) & (line >> 1);
        if (before == 0)
            return LAYOUT_LINE_NOT_PLAIN;
        end = 64 - (Uint32)__builtin_clzll(before);
        next = end;
        /* The word must end at a space or a line feed within the mask and be
         * no wider than a line: a wider one is put from where the cursor
         * stands, and other bytes may carry the word on. */
        Uint64 after = ~(words >> end);
        Uint32 width = after ? (Uint32)__builtin_ctzll(after) : 64;
        if (end + width >= 64 || width > columns || !((spaces | line_feeds) >> (end + width) & 1))
            return LAYOUT_LINE_NOT_PLAIN;
    }
    Uint64 feeds = line_feeds & line;
    int feed = feeds != 0 && (Uint32)__builtin_ctzll(feeds) < end;
    if (feed) {
        end = (Uint32)__builtin_ctzll(feeds);
        next = end + 1;
    }
    /* The words put before the newline; a line feed before anything is drawn
     * on the page does nothing. */
    Uint64 put = words & ((1ull << end) - 1);
    if (feed && page->drawn == 0 && put == 0)
        return LAYOUT_LINE_NOT_PLAIN;
    /* Only whether anything is drawn matters, not how much. */
    page->drawn += put != 0;

    /* Where a refused newline leaves the cursor. */
    ctx->cells_left = (Sint8)(columns - end);
    ctx->column = (Sint16)(ctx->column + (Sint32)end * (2 * ctx->direction + 1));
    *scan += next;
    return charactron_newline(ctx) < 0 ? LAYOUT_LINE_FULL : LAYOUT_LINE_TAKEN;
}

/* While measuring, a stretch of plain words each ended by a space or a line
 * feed goes through the separator steps word by word, found from a mask of
 * the next 64 bytes; it stops in front of anything else (a word that may be
 * wider than a line among them), with no word pending. Returns -1 when the
 * page is full. */
static int layout_plain_words(LayoutPage *page) {
    const Uint8 *bytes = page->bytes;
    Uint32 scan = page->scan;
    Uint32 base = 0;
    Uint64 words = 0;
    int full = 0;
    const int whole_lines = page->ctx->columns <= 62;
    for (int have = 0;;) {
        if (whole_lines && page->ctx->cells_left == page->ctx->columns &&
            page->limit - scan >= 64) {
            int taken = layout_plain_line(page, &scan);
            if (taken == LAYOUT_LINE_FULL) {
                full = 1;
                break;
            }
            if (taken == LAYOUT_LINE_TAKEN)
                continue;
        }
        /* Keep at least 32 bytes of the mask ahead of scan. */
        if (!have || scan - base > 32) {
            if (page->limit - scan < 64)
                break;
            base = scan;
            words = utf8_word_mask64(bytes + base);
            have = 1;
        }
        Uint32 offset = scan - base;
        Uint32 width = ~(words >> offset) ? (Uint32)__builtin_ctzll(~(words >> offset)) : 64;
        if (offset + width >= 64) {
            if (offset == 0)
                break;
            have = 0;
            continue;
        }
        Uint8 separator = bytes[scan + width];
        if ((Sint32)width > page->ctx->columns || (separator != ' ' && separator != '\n'))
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

/* The pending word's characters as a stretch of glyph characters holds them:
 * the cells and the bytes of each. */
typedef struct LayoutGlyphs {
    Uint8 cells[128]; /* a line holds at most 127 cells, each character at least one */
    Uint8 size[128];
    Uint32 count;
    int wide3; /* every one is three bytes and two cells, as in most CJK */
} LayoutGlyphs;

/* The long word's steps over characters of three bytes and two cells each:
 * as many as the line holds at a time. */
static inline int layout_counted_long_wide3(LayoutPage *page, Uint32 count) {
    Charactron *ctx = page->ctx;
    Sint32 drawn = 0;
    while (count > 0) {
        if (ctx->cells_left < 2 && (charactron_newline(ctx) < 0 || ctx->cells_left < 2))
            return -1;
        Uint32 fit = (Uint32)ctx->cells_left / 2;
        Uint32 taken = fit < count ? fit : count;
        charactron_advance(ctx, (int)(2 * taken));
        drawn += (Sint32)(2 * taken);
        page->committed += 3 * taken;
        count -= taken;
    }
    page->drawn += drawn;
    return 0;
}

/* The long word's steps over the pending characters, while measuring.
 * Returns -1 when the page is full, committed then just past the last one. */
static inline int layout_counted_long_word(LayoutPage *page, const LayoutGlyphs *word) {
    if (word->wide3)
        return layout_counted_long_wide3(page, word->count);
    Charactron *ctx = page->ctx;
    Sint32 drawn = 0;
    for (Uint32 i = 0; i < word->count; i++) {
        int cells = word->cells[i];
        if (ctx->cells_left < cells && (charactron_newline(ctx) < 0 || ctx->cells_left < cells))
            return -1;
        charactron_advance(ctx, cells);
        drawn += cells;
        page->committed += word->size[i];
    }
    page->drawn += drawn;
    return 0;
}

/* The next character of a stretch of glyph characters: printable ASCII when
 * the font has it narrow, or a three-byte character the font has a glyph
 * for. Its bytes, and its cells in *cells, or 0 for anything else. */
static inline Uint32 layout_glyph_char(const Uint8 *bytes, const Uint8 *font, int ascii_narrow,
                                       Uint8 *cells) {
    Uint32 cp = utf8_word_char3(bytes);
    if (cp != 0) {
        if (!font_table_bit(font, CHARACTRON_PRESENCE_TABLE, cp))
            return 0;
        *cells = (Uint8)(1 + font_table_bit(font, CHARACTRON_WIDE_TABLE, cp));
        return 3;
    }
    *cells = 1;
    return ascii_narrow && (Uint8)(bytes[0] - 0x21) < 0x7F - 0x21 ? 1 : 0;
}

/* While measuring, a stretch of characters that take the same cells by
 * every way of sizing them (printable ASCII in a font that has it narrow, and
 * three-byte characters, most of CJK, that the font has glyphs for) goes
 * through the layout's and the long word's steps with each character decoded
 * once. The stretch starts with no word pending and stops in front of any
 * other byte, handing back the word it holds. Returns -1 when the page is
 * full. */
static int layout_glyph_words(LayoutPage *page, int ascii_narrow) {
    /* Held in locals: the stores into the word's byte arrays could alias them. */
    const Uint8 *bytes = page->bytes;
    const Uint8 *font = page->ctx->font;
    const Uint32 limit = page->limit;
    const Sint32 columns = page->ctx->columns;
    LayoutGlyphs word;
    word.count = 0;
    word.wide3 = 1;
    Uint32 scan = page->scan;
    Sint32 width = 0;
    while (limit - scan >= 4) {
        Uint8 cells;
        Uint32 size = layout_glyph_char(bytes + scan, font, ascii_narrow, &cells);
        if (size == 0)
            break;
        scan += size;
        width += cells;
        word.cells[word.count] = cells;
        word.size[word.count++] = (Uint8)size;
        word.wide3 &= size == 3 && cells == 2;
        if (width <= columns)
            continue;
        if (layout_counted_long_word(page, &word) < 0)
            return -1;
        word.count = 0;
        word.wide3 = 1;
        width = 0;
    }
    page->scan = scan;
    page->word_end = scan;
    page->width = width;
    if (word.count > 0)
        page->plain = 0;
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
    page.plain = 1;
    page.plain_narrow = text_run_ascii_narrow(ctx->font);
    charactron_clear(ctx);
    const int ascii_narrow = font_ascii_narrow(ctx->font);

    const int counts = charactron_putrun_counts(ctx, page.plain_narrow) && ascii_narrow;
    const int measuring = charactron_measuring(ctx);

    for (;;) {
        if (counts && page.committed == page.scan && layout_plain_words(&page) < 0)
            break;
        if (measuring && page.committed == page.scan && layout_glyph_words(&page, ascii_narrow) < 0)
            break;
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
        if (layout_code_point(&page, cp) < 0)
            break;
    }

    if (end != NULL)
        *end = (Sint32)page.committed;
    return 0;
}
