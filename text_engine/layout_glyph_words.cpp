/* Pagination's way through CJK and other text of characters that every way
 * of sizing agrees on: each character decoded once, its cells from the width
 * classes, and a word wider than a line placed as it grows. */
#include "text_engine/charactron.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/layout_state.h"
#include "text_engine/utf8_warnings.h"
#include "text_engine/width_class.h"

#include <string.h>

/* The long word's steps (layout_long_word) over the pending word, taken as
 * its characters come, from the cursor where the word began: where they
 * would be put if the word turns out wider than a line. */
typedef struct LayoutStream {
    Sint32 left;           /* cells left on the stream's line */
    Sint32 lines;          /* newlines taken */
    Sint32 room;           /* newlines the page has left from the word's line */
    Uint32 placed;         /* just past the last character taken */
    int full;              /* a newline was refused: the page would end there */
    Sint32 stopped_left;   /* left when the newline was refused */
    Uint32 stopped_placed; /* placed then */
    Uint32 stopped_end;    /* just past the character that did not fit */
    Uint64 stopped_mark;   /* the warnings written up to it */
} LayoutStream;

/* Where the stream stops once a newline is refused: beyond any word's reach,
 * so that no further newline is tried. */
#define LAYOUT_STREAM_STOPPED 0x40000000

static inline void layout_stream_start(LayoutStream *stream, const Charactron *ctx, Uint32 at) {
    stream->left = ctx->cells_left;
    stream->lines = 0;
    stream->room = ctx->rows - 1 - ctx->row;
    stream->placed = at;
    stream->full = 0;
    stream->stopped_left = 0;
    stream->stopped_placed = at;
    stream->stopped_end = at;
    stream->stopped_mark = 0;
}

/* The cursor where the stream stands, and whether the page filled up. */
static inline int layout_stream_cursor(const LayoutPage *page, const LayoutStream *stream) {
    Charactron *ctx = page->ctx;
    const int step = 2 * ctx->direction + 1;
    Sint32 left = stream->full ? stream->stopped_left : stream->left;
    if (stream->lines > 0) {
        ctx->row = (Sint16)(ctx->row + stream->lines);
        ctx->column = (Sint16)(page->start_column + (ctx->columns - left) * step);
    } else {
        ctx->column = (Sint16)(ctx->column + (ctx->cells_left - left) * step);
    }
    ctx->cells_left = (Sint8)left;
    return stream->full ? -1 : 0;
}

/* The scanner's warnings for the characters above U+FFFF among the
 * well-formed characters [from, to), as reading them again gives them: the
 * lines written between the two marks when they were read the first time. */
static void layout_warn_again(const Uint8 *bytes, Uint32 from, Uint32 to, Uint64 first,
                              Uint64 last) {
    if (utf8_warnings_repeat(first, last) == 0)
        return;
    while (from < to) {
        Uint32 lead = bytes[from];
        if (lead >= 0xF0) {
            utf8_warn((lead & 0x07) << 18 | (bytes[from + 1] & 0x3Fu) << 12 |
                      (bytes[from + 2] & 0x3Fu) << 6 | (bytes[from + 3] & 0x3Fu));
            from += 4;
        } else {
            from += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        }
    }
}

/* The separator steps for a pending word of width cells whose run only
 * counts them, ended by a space or a line feed. Returns -1 when the page is
 * full; the page end is then committed. */
static inline int layout_glyph_separator(LayoutPage *page, Sint32 width, Uint32 *committed,
                                         Uint32 word_end, Uint32 after, Sint32 cp, int astral,
                                         Uint64 astral_mark) {
    Charactron *ctx = page->ctx;
    if (ctx->cells_left < width && layout_newline(page) < 0)
        return -1;
    if (astral)
        layout_warn_again(page->bytes, *committed, word_end, astral_mark, utf8_warnings_mark());
    charactron_advance(ctx, (int)width);
    page->drawn += width;
    *committed = after;
    if (cp == '\n')
        return page->drawn != 0 ? layout_newline(page) : 0;
    if (ctx->cells_left < 2)
        return layout_newline(page);
    layout_blank_cell(ctx);
    return 0;
}

/* The first two bytes of a three-byte sequence as the blocks table reads
 * them. */
static inline Uint16 layout_lead_pair(const Uint8 *bytes) {
    Uint16 pair;
    memcpy(&pair, bytes, sizeof pair);
    return SDL_SwapLE16(pair);
}

/* The long word's steps for one more character of the pending word, of
 * cells cells and ending at at. */
static inline void layout_stream_take(LayoutStream *stream, const Charactron *ctx, Sint32 cells,
                                      Uint32 at, int astral) {
    if (stream->left < cells) {
        if (stream->lines < stream->room) {
            stream->lines++;
            stream->left = ctx->columns;
        } else {
            stream->full = 1;
            stream->stopped_left = stream->left;
            stream->stopped_placed = stream->placed;
            stream->stopped_end = at;
            stream->stopped_mark = astral ? utf8_warnings_mark() : 0;
            stream->left = LAYOUT_STREAM_STOPPED;
        }
    }
    stream->left -= cells;
    stream->placed = at;
}

/* One character of the block run, of cells cells, at *at: 1 when the
 * pending word has just grown wider than a line, -1 in front of a character
 * from a mixed block, otherwise 0. */
static inline int layout_block_char(Sint32 cells, Uint32 *at, const Charactron *ctx, Sint32 *width,
                                    LayoutStream *stream, int astral) {
    if (cells == WIDTH_CLASS_MIXED)
        return -1;
    *at += 3;
    *width += cells;
    layout_stream_take(stream, ctx, cells, *at, astral);
    return *width > ctx->columns;
}

/* Characters of three bytes from code point blocks of one width class
 * (most of CJK), four at a time while they fit in the word's line and on the
 * stream's line, one at a time across a line end: the same steps as for each
 * in turn (fast_paths_test holds it equal to layout_page_steps). Returns 1
 * when the pending word has just grown wider than a line,
 * *scan then just past the character that made it so; 0 in front of any
 * other character. */
static inline int layout_block_run(const Uint8 *bytes, Uint32 *scan, Uint32 limit,
                                   const Uint8 *blocks, const Charactron *ctx, Sint32 *width,
                                   LayoutStream *stream, int astral) {
    const Sint32 columns = ctx->columns;
    Uint32 at = *scan;
    /* Held in registers: the stores through the pointers could otherwise
     * stand for the table's bytes. */
    Sint32 grown = *width, left = stream->left;
    while (limit - at >= 14) {
        /* Bytes 0..7 and 6..13, first byte lowest: 1110xxxx 10xxxxxx 10xxxxxx
         * twice in the low six bytes of each. */
        Uint64 front, back;
        memcpy(&front, bytes + at, sizeof front);
        memcpy(&back, bytes + at + 6, sizeof back);
        front = SDL_SwapLE64(front);
        back = SDL_SwapLE64(back);
        if (((front ^ 0x8080E08080E0ull) | (back ^ 0x8080E08080E0ull)) & 0xC0C0F0C0C0F0ull)
            break;
        Sint32 c0 = blocks[(Uint16)front];
        Sint32 c1 = blocks[(Uint16)(front >> 24)];
        Sint32 c2 = blocks[(Uint16)back];
        Sint32 c3 = blocks[(Uint16)(back >> 24)];
        /* A mixed block makes the sum more than a line holds. */
        Sint32 cells = c0 + c1 + c2 + c3;
        if (grown + cells <= columns && left >= cells) {
            grown += cells;
            left -= cells;
            at += 12;
            continue;
        }
        stream->left = left;
        if (at != *scan)
            stream->placed = at;
        *width = grown;
        /* One at a time across the line end. */
        int ends = layout_block_char(c0, &at, ctx, width, stream, astral);
        if (ends == 0)
            ends = layout_block_char(c1, &at, ctx, width, stream, astral);
        if (ends == 0)
            ends = layout_block_char(c2, &at, ctx, width, stream, astral);
        if (ends == 0)
            ends = layout_block_char(c3, &at, ctx, width, stream, astral);
        if (ends != 0) {
            *scan = at;
            return ends > 0;
        }
        grown = *width;
        left = stream->left;
    }
    stream->left = left;
    if (at != *scan)
        stream->placed = at;
    *width = grown;
    *scan = at;
    return 0;
}

/* The pending word has grown wider than a line at scan: it is put where the
 * stream has followed it, and a new word begins. Returns -1 when the page
 * filled up inside it. */
static inline int layout_flush_long_word(LayoutPage *page, LayoutStream *stream, Sint32 *width,
                                         Uint32 scan, int *astral, Uint64 astral_mark) {
    if (*astral)
        layout_warn_again(page->bytes, page->committed, stream->full ? stream->stopped_end : scan,
                          astral_mark, stream->full ? stream->stopped_mark : utf8_warnings_mark());
    if (layout_stream_cursor(page, stream) < 0) {
        page->committed = stream->stopped_placed;
        return -1;
    }
    page->drawn += 1; /* only whether anything is drawn matters */
    page->committed = scan;
    *width = 0;
    *astral = 0;
    layout_stream_start(stream, page->ctx, scan);
    return 0;
}

/* While measuring, a stretch of characters that take the same cells by every
 * way of sizing them (width class 1 or 2), with the zero-width tabs and
 * carriage returns and the spaces and line feeds between them, goes through
 * the layout's steps with each character decoded once: the long word's steps
 * are followed alongside as the word grows, so that a word wider than a line
 * is placed without a second pass. It starts with no word pending and stops
 * in front of any other character, handing back the word it holds. Returns
 * -1 when the page is full. fast_paths_test holds its pages equal to those of
 * layout_page_steps. */
int layout_glyph_words(LayoutPage *page) {
    const Uint8 *bytes = page->bytes;
    const Uint8 *classes = page->classes;
    const Uint8 *blocks = classes + WIDTH_CLASS_BLOCKS;
    const Uint32 limit = page->limit;
    Charactron *ctx = page->ctx;
    const Sint32 columns = ctx->columns;
    Uint32 scan = page->scan;
    Sint32 width = 0;
    int astral = 0;         /* characters above U+FFFF in the pending word */
    Uint64 astral_mark = 0; /* the warnings written from the first of them */
    LayoutStream stream;
    layout_stream_start(&stream, ctx, scan);
    page->committed = scan;
    while (limit - scan >= 4) {
        if ((bytes[scan] & 0xF0) == 0xE0 &&
            layout_block_run(bytes, &scan, limit, blocks, ctx, &width, &stream, astral)) {
            if (layout_flush_long_word(page, &stream, &width, scan, &astral, astral_mark) < 0)
                return -1;
            continue;
        }
        if (limit - scan < 4)
            break;
        /* The next bytes as one word, first byte lowest. */
        Uint32 word;
        memcpy(&word, bytes + scan, sizeof word);
        word = SDL_SwapLE32(word);
        Uint32 cp, size;
        if ((word & 0xC0C0F0) == 0x8080E0) { /* 1110xxxx 10xxxxxx 10xxxxxx */
            cp = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
            size = 3;
        } else if ((word & 0x80) == 0) {
            cp = word & 0x7F;
            size = 1;
        } else if ((word & 0xC0E0) == 0x80C0) { /* 110xxxxx 10xxxxxx */
            cp = (word & 0x1F) << 6 | (word >> 8 & 0x3F);
            size = 2;
        } else if ((word & 0xC0C0C0F8) == 0x808080F0) { /* 11110xxx and three 10xxxxxx */
            cp = (word & 0x07) << 18 | (word << 4 & 0x3F000) | (word >> 10 & 0xFC0) |
                 (word >> 24 & 0x3F);
            /* Sized as the glyph drawn for it, with the scanner's warning;
             * an overlong form of a smaller value is left to the scanner. */
            if (cp <= 0xFFFF || classes[FONT_REPLACEMENT] == WIDTH_CLASS_OTHER)
                break;
            if (astral++ == 0)
                astral_mark = utf8_warnings_mark();
            utf8_warn(cp);
            size = 4;
            cp = FONT_REPLACEMENT;
        } else {
            break;
        }
        Sint32 cells = classes[cp];
        if (cells == WIDTH_CLASS_OTHER) {
            if (page->reflow && (cp == '\t' || cp == '\n' || cp == '\r'))
                cp = (Uint32)layout_reflowed(page, scan + size, (Sint32)cp);
            if (cp == ' ' || cp == '\n') {
                if (layout_glyph_separator(page, width, &page->committed, scan, scan + size,
                                           (Sint32)cp, astral, astral_mark) < 0)
                    return -1;
                scan += size;
                width = 0;
                astral = 0;
                layout_stream_start(&stream, ctx, scan);
                continue;
            }
            if (cp != '\t' && cp != '\r')
                break;
            scan += size;
            continue;
        }
        scan += size;
        width += cells;
        layout_stream_take(&stream, ctx, cells, scan, astral);
        if (width > columns &&
            layout_flush_long_word(page, &stream, &width, scan, &astral, astral_mark) < 0)
            return -1;
    }
    page->scan = scan;
    page->word_end = scan;
    page->width = width;
    if (page->committed != scan)
        page->plain = 0;
    return 0;
}
