/* Reflow's way through whole rows of printable ASCII, spaces and line feeds
 * while measuring: each row found from the plain-text masks of its bytes
 * (plain_masks_chosen, sorted once as the rows go on), where each byte is
 * one cell. It stands for the reflow steps of layout_reflow.cpp over the row
 * (fast_paths_test holds the pages made with it equal to those of
 * layout_reflow_steps):
 *   - a line feed is read as reflow reads it (reflow_plain_break_kind): a
 *     soft one is a space that always separates, a hard one ends the row;
 *   - a space separates when the rules allow a break after the run of
 *     spaces it is in (the byte before the run and the one after it decide),
 *     else it is a cell of the word it is in;
 *   - two characters of a word between which the rules allow a break end a
 *     word there, without a cell;
 * so the row ends at the first of
 *   - a hard line feed within it: the next row starts after it;
 *   - a separating space in its last cell or just after it: the next row
 *     starts after the space;
 *   - a word reaching past its last cell: the next row starts with it (if it
 *     is no wider than a line; a wider one is left to the steps).
 * Only the places near a row's end are asked about: the spaces that may end
 * it, the last one before its end, the one after the word reaching over it,
 * and the characters of that word.
 *
 * The masks are kept from page to page in the pagination's record
 * (reflow_row_masks.h), and the line feeds of lines of printable ASCII and
 * spaces are decided as their blocks are sorted, each once, into a row of
 * hard ones and the row of spaces; the others are decided when a row meets
 * them. Whole rows one after another keep no rules of their own: those where
 * a row begins follow from the byte before it; and the word a row moves to
 * the next one is known to fit in a line when the next row is taken whole
 * (it ends at a break within its cells), so that only the last row of a run
 * looks for that word's end. */
#include "text_engine/font_bits.h"
#include "text_engine/layout_masks.h"
#include "text_engine/layout_reflow_state.h"
#include "text_engine/plain_masks.h"
#include "text_engine/reflow_breaks.h"
#include "text_engine/reflow_row_masks.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/vector_kinds.h"

#include <string.h>

/* What the row steps read: the page's text and the masks kept for it. */
typedef struct ReflowRows {
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 length;
    const ReflowBreaks *breaks;
    const Uint8 *font;
    const LineBreakTables *tables;
    ReflowRowMasks *kept;
} ReflowRows;

#define REFLOW_LINE_UNKNOWN 0xFFFFFFFFu

/* For the steps of whole rows, which are compiled twice (with and without
 * BMI2). */
#define REFLOW_ROWS_INLINE static inline __attribute__((always_inline))

/* The masks of the 64 bytes a row starts at. */
typedef struct ReflowRowBits {
    Uint64 words;  /* 0x21..0x7E */
    Uint64 spaces; /* spaces, and the soft line feeds */
    Uint64 feeds;  /* line feeds */
} ReflowRowBits;

/* Where a row ends. */
typedef struct ReflowRowEnd {
    /* When not REFLOW_LINE_UNKNOWN, the class in force of rules is that of
     * the byte there, yet to be read. */
    Uint32 class_of;
    int drawn;            /* something is drawn on the page, up to the row's end */
    Uint32 used;          /* cells of the row in use when the newline comes */
    Uint32 next;          /* where the next row starts */
    LineBreakState rules; /* the rules where it starts */
} ReflowRowEnd;

enum { REFLOW_ROW_TAKEN = 0, REFLOW_ROW_LEFT = 1 };

/* The 64 bits from bit shift of row[0], on into row[1] (which must be
 * sorted when shift is not 0, and may hold anything else); the rows hold
 * little-endian bytes. */
static inline Uint64 reflow_rows_bits(const Uint64 *row, Uint32 shift) {
    const Uint64 low = SDL_SwapLE64(row[0]), high = SDL_SwapLE64(row[1]);
    /* Shifted in two steps, so that a shift of 0 takes nothing of row[1]. */
    return low >> shift | (high << 1) << (63 - shift);
}

/* The 64 bits of row from bit off, but the top off % 8 of them, which read
 * as 0: one load from the byte that holds bit off. */
REFLOW_ROWS_INLINE Uint64 reflow_rows_near(const Uint64 *row, Uint32 off) {
    Uint64 bits;
    memcpy(&bits, (const Uint8 *)row + off / 8, sizeof bits);
    return SDL_SwapLE64(bits) >> (off % 8);
}

/* Where the line that the byte at at is in begins, and whether it holds only
 * printable ASCII and spaces up to at, at most REFLOW_REACH bytes, into the
 * masks' line. */
static void reflow_rows_line(const ReflowRows *w, Uint32 at) {
    const Uint8 *bytes = w->bytes;
    Uint32 low = at > REFLOW_REACH ? at - REFLOW_REACH : 0, start = at;
    /* Eight bytes at a time while none of them is a line feed or a carriage
     * return (a byte of them is zero where one was). */
    const Uint64 ones = 0x0101010101010101ull;
    while (start - low >= 8) {
        Uint64 eight;
        memcpy(&eight, bytes + start - 8, sizeof eight);
        const Uint64 lf = eight ^ ('\n' * ones), cr = eight ^ ('\r' * ones);
        if (((lf - ones) & ~lf & 0x8080808080808080ull) ||
            ((cr - ones) & ~cr & 0x8080808080808080ull))
            break;
        start -= 8;
    }
    while (start > low && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')
        start--;
    /* Not when it began before the reach. */
    int whole = start > low || low == 0 || bytes[start - 1] == '\n' || bytes[start - 1] == '\r';
    w->kept->line_start = start;
    w->kept->line_plain = whole && utf8_ascii_run(bytes, start, at, ' ' - 1) == at - start;
}

/* The masks start again at at, with nothing sorted. */
static void reflow_rows_restart(const ReflowRows *w, Uint32 at) {
    w->kept->base = at;
    w->kept->sorted_end = at;
    reflow_rows_line(w, at);
}

/* Masks of another text, limit, font, breaks or sort are dropped. */
static void reflow_rows_keep(const ReflowRows *w, Uint32 at) {
    ReflowRowMasks *k = w->kept;
    const PlainMasks64 sort = plain_masks_chosen();
    if (k->bytes != w->bytes || k->limit != w->limit || k->length != w->length ||
        k->breaks != w->breaks || k->font != w->font || k->sort != sort) {
        k->bytes = w->bytes;
        k->limit = w->limit;
        k->length = w->length;
        k->breaks = w->breaks;
        k->font = w->font;
        k->sort = sort;
        k->bmi2 = plain_masks_which(sort) >= PLAIN_MASKS_AVX2 && vectors_bmi2();
        reflow_rows_restart(w, at);
    } else if (at < k->base || at > k->sorted_end) {
        reflow_rows_restart(w, at);
    }
}

/* What the line feed at at, in a line of printable ASCII and spaces from
 * start, reads as: REFLOW_HARD, REFLOW_SPACE, or REFLOW_JOINED. */
static inline int reflow_rows_plain_kind(const ReflowRows *w, Uint32 start, Uint32 at) {
    const int kind = reflow_plain_break_quick(w->bytes, w->length, w->breaks, start, at);
    if (kind >= 0)
        return kind;
    return reflow_plain_break_kind(w->font, w->bytes, w->length, w->breaks, start, at);
}

/* The line feeds of the blocks [from, to) just sorted (words, spaces and
 * line feeds of plain_masks in the words, spacy and feeds rows, tabs and
 * carriage returns in the hard row): those of a line of printable ASCII and
 * spaces read as reflow reads them, into the spacy or hard row. others
 * tells whether the sort found any byte outside printable ASCII, spaces and
 * line feeds. */
static void reflow_rows_decide(const ReflowRows *w, Uint32 from, Uint32 to, int others) {
    ReflowRowMasks *m = w->kept;
    const Uint8 *const bytes = w->bytes;
    Uint32 line_start = m->line_start;
    int line_plain = m->line_plain;
    for (Uint32 k = from; k < to; k++) {
        const Uint32 first = m->base + 64 * k;
        const Uint64 feeds = m->rows[REFLOW_ROW_FEEDS][k];
        Uint64 events = feeds, odd = 0;
        if (others) {
            /* Bytes of no plain line, and carriage returns, which begin one. */
            odd = ~(m->rows[REFLOW_ROW_WORDS][k] | m->rows[REFLOW_ROW_SPACY][k] | feeds);
            for (Uint64 rest = m->rows[REFLOW_ROW_HARD][k]; rest != 0; rest &= rest - 1) {
                const Uint32 i = (Uint32)__builtin_ctzll(rest);
                if (bytes[first + i] == '\r')
                    events |= 1ull << i;
            }
        }
        Uint64 hard = 0, soft = 0, done = 0;
        for (; events != 0; events &= events - 1) {
            const Uint32 i = (Uint32)__builtin_ctzll(events), at = first + i;
            if (odd & ~done & ((1ull << i) - 1))
                line_plain = 0;
            /* A line feed after a carriage return is the steps'. */
            if ((feeds >> i & 1) && line_plain && at - line_start <= REFLOW_REACH &&
                !(at == line_start && at > 0 && bytes[at - 1] == '\r')) {
                const int kind = reflow_rows_plain_kind(w, line_start, at);
                hard |= (Uint64)(kind == REFLOW_HARD) << i;
                soft |= (Uint64)(kind == REFLOW_SPACE) << i;
            }
            line_start = at + 1;
            line_plain = 1;
            done = (2ull << i) - 1;
        }
        if (odd & ~done)
            line_plain = 0;
        m->rows[REFLOW_ROW_SPACY][k] |= soft;
        m->rows[REFLOW_ROW_HARD][k] = hard;
    }
    m->line_start = line_start;
    m->line_plain = line_plain;
}

/* reflow_rows_decide where the blocks hold printable ASCII, spaces and line
 * feeds alone: every line after the first line feed is plain, and no longer
 * than the blocks. */
static void reflow_rows_decide_plain(const ReflowRows *w, Uint32 from, Uint32 to) {
    ReflowRowMasks *m = w->kept;
    const Uint8 *const bytes = w->bytes;
    const Uint32 length = w->length;
    const ReflowBreaks *const breaks = w->breaks;
    ReflowQuick quick;
    reflow_quick_start(breaks, &quick);
    Uint32 line_start = m->line_start;
    int line_plain = m->line_plain;
    Uint64 *const spacy = m->rows[REFLOW_ROW_SPACY], *const hards = m->rows[REFLOW_ROW_HARD];
    for (Uint32 k = from; k < to; k++) {
        const Uint32 first = m->base + 64 * k;
        Uint64 hard = 0, soft = 0;
        for (Uint64 events = m->rows[REFLOW_ROW_FEEDS][k]; events != 0; events &= events - 1) {
            const Uint32 i = (Uint32)__builtin_ctzll(events), at = first + i;
            if (line_plain && at - line_start <= REFLOW_REACH) {
                int kind = reflow_plain_break_quicker(bytes, length, &quick, line_start, at);
                if (kind < 0)
                    kind = reflow_plain_break_kind(w->font, bytes, length, breaks, line_start, at);
                hard |= (Uint64)(kind == REFLOW_HARD) << i;
                soft |= (Uint64)(kind == REFLOW_SPACE) << i;
            }
            line_start = at + 1;
            line_plain = 1;
        }
        spacy[k] |= soft;
        hards[k] = hard;
    }
    m->line_start = line_start;
    m->line_plain = line_plain;
}

/* Sorts blocks until the 64 bytes from at are sorted; 0 when fewer than 64
 * bytes are left before the limit. */
static __attribute__((noinline)) int reflow_rows_sort(const ReflowRows *w, Uint32 at) {
    ReflowRowMasks *m = w->kept;
    if (w->limit - at < 64)
        return 0;
    if (at < m->base || at > m->sorted_end)
        reflow_rows_restart(w, at);
    while (at + 64 > m->sorted_end) {
        Uint32 held = (m->sorted_end - m->base) / 64;
        if (held + REFLOW_ROW_AHEAD > REFLOW_ROW_BLOCKS) {
            /* The blocks wholly behind at are done with, but for the one
             * just before it, where the last row began. */
            Uint32 behind = (at - m->base) / 64;
            behind -= behind > 0;
            for (int s = 0; s < REFLOW_ROW_SORTS; s++)
                memmove(m->rows[s], m->rows[s] + behind, (held - behind) * sizeof(Uint64));
            m->base += 64 * behind;
            held -= behind;
        }
        Uint32 blocks = (w->limit - m->sorted_end) / 64;
        if (blocks == 0) {
            /* Near the limit the blocks stop short of the 64 bytes from at. */
            reflow_rows_restart(w, at);
            continue;
        }
        /* The first rows may not be plain at all: two blocks to begin with. */
        const Uint32 ahead = held == 0 ? 2 : (Uint32)REFLOW_ROW_AHEAD;
        blocks = blocks < ahead ? blocks : ahead;
        /* The plain masks' tabs and carriage returns go to the hard row,
         * which they leave once read. */
        Uint64 *rows[BYTE_MASKS_SORTS];
        rows[BYTE_MASKS_WORDS] = m->rows[REFLOW_ROW_WORDS] + held;
        rows[BYTE_MASKS_SPACES] = m->rows[REFLOW_ROW_SPACY] + held;
        rows[BYTE_MASKS_LINE_FEEDS] = m->rows[REFLOW_ROW_FEEDS] + held;
        rows[BYTE_MASKS_TABS_RETURNS] = m->rows[REFLOW_ROW_HARD] + held;
        const Uint64 others = m->sort(w->bytes + m->sorted_end, blocks, rows, BYTE_MASKS_SORTS);
        if (others)
            reflow_rows_decide(w, held, held + blocks, 1);
        else
            reflow_rows_decide_plain(w, held, held + blocks);
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
        for (int s = 0; s < REFLOW_ROW_SORTS; s++)
            for (Uint32 k = held; k < held + blocks; k++)
                m->rows[s][k] = SDL_SwapLE64(m->rows[s][k]);
#endif
        /* The block after the last, read but shifted out. */
        for (int s = 0; s < REFLOW_ROW_SORTS; s++)
            m->rows[s][held + blocks] = 0;
        m->sorted_end += 64 * blocks;
    }
    return 1;
}

/* The masks of the 64 bytes from at, every bit of them, once
 * reflow_rows_sort has sorted them. */
static void reflow_rows_exact(const ReflowRows *w, Uint32 at, ReflowRowBits *m) {
    const ReflowRowMasks *kept = w->kept;
    const Uint32 off = at - kept->base, k = off / 64, shift = off % 64;
    m->words = reflow_rows_bits(kept->rows[REFLOW_ROW_WORDS] + k, shift);
    m->spaces = reflow_rows_bits(kept->rows[REFLOW_ROW_SPACY] + k, shift);
    m->feeds = reflow_rows_bits(kept->rows[REFLOW_ROW_FEEDS] + k, shift);
}

/* Sets bit at of row s of the masks. */
static void reflow_rows_note(const ReflowRows *w, int s, Uint32 at) {
    Uint64 *block = &w->kept->rows[s][(at - w->kept->base) / 64];
    *block = SDL_SwapLE64(SDL_SwapLE64(*block) | 1ull << ((at - w->kept->base) % 64));
}

/* What the line feed at at (sorted) reads as: REFLOW_HARD, REFLOW_SPACE or
 * REFLOW_JOINED; one that the masks leave open is decided and noted. */
static __attribute__((noinline)) int reflow_rows_feed(const ReflowRows *w, Uint32 at) {
    const Uint32 off = at - w->kept->base;
    if (reflow_rows_near(w->kept->rows[REFLOW_ROW_HARD], off) & 1)
        return REFLOW_HARD;
    if (reflow_rows_near(w->kept->rows[REFLOW_ROW_SPACY], off) & 1)
        return REFLOW_SPACE;
    const int kind = reflow_break_kind(w->font, w->bytes, w->length, w->breaks, at);
    if (kind == REFLOW_HARD)
        reflow_rows_note(w, REFLOW_ROW_HARD, at);
    else if (kind == REFLOW_SPACE)
        reflow_rows_note(w, REFLOW_ROW_SPACY, at);
    return kind;
}

/* Whether the pair table allows a break between the bytes of ASCII a and b,
 * adjacent (LINE_BREAK_ADJACENT) or with spaces between them. */
REFLOW_ROWS_INLINE int reflow_rows_pair(const Uint64 (*ascii)[2], Uint8 a, Uint8 b) {
    return (int)(ascii[a][b >> 6] >> (b & 63) & 1);
}

/* The class of the byte of ASCII byte. */
static inline Uint8 reflow_rows_class(const ReflowRows *w, Uint8 byte) {
    return w->tables->blocks[w->tables->index[0]][byte];
}

/* reflow_rows_breaks for any space: the run of spaces it is in may reach
 * back to the row's start or be followed by line feeds. */
static __attribute__((noinline)) int reflow_rows_breaks_far(ReflowRows *w, Uint32 at, Uint64 words,
                                                            Uint64 spacy, Uint64 feeds, Uint32 i,
                                                            Uint8 run) {
    const Uint8 *bytes = w->bytes + at;
    const Uint64 below = ~spacy & ((1ull << i) - 1);
    Uint8 x = 0;
    if (below == 0) {
        if (run >= LINE_BREAK_CLASSES)
            return -1;
    } else {
        Uint32 k = 63 - (Uint32)__builtin_clzll(below);
        if (!(words >> k & 1))
            return -1;
        x = bytes[k];
    }
    if (bytes[i] != ' ')
        return 1; /* a soft line feed: a separator all the same */
    Uint64 above = ~spacy & ~((2ull << i) - 1);
    for (;;) {
        if (above == 0)
            return -1;
        Uint32 j = (Uint32)__builtin_ctzll(above);
        if (words >> j & 1) {
            if (below == 0)
                return (w->tables->pairs[run][reflow_rows_class(w, bytes[j])] &
                        LINE_BREAK_AFTER_SPACES) != 0;
            return reflow_rows_pair(w->tables->ascii[LINE_BREAK_SPACED], x, bytes[j]);
        }
        if (!(feeds >> j & 1))
            return -1;
        int kind = reflow_rows_feed(w, at + j);
        if (kind == REFLOW_HARD)
            return 1;
        if (kind != REFLOW_SPACE)
            return -1;
        above &= above - 1;
    }
}

/* Whether the space (or soft line feed) at bit i of the row at at
 * separates: 1, 0, or -1 when the masks cannot tell (the run of spaces it is
 * in follows a line start, or is followed by a byte of another kind or by
 * none within them). spacy holds the spaces and the soft line feeds; run is
 * the class before a run of spaces that reaches back to the row's start
 * (LINE_BREAK_CLASSES when none may). */
static inline int reflow_rows_breaks(ReflowRows *w, Uint32 at, Uint64 words, Uint64 spacy,
                                     Uint64 feeds, Uint32 i, Uint8 run) {
    const Uint8 *bytes = w->bytes + at;
    /* Most spaces lie alone between two word characters. */
    if (i > 0 && (words >> (i - 1) & 5) == 5 && bytes[i] == ' ')
        return reflow_rows_pair(w->tables->ascii[LINE_BREAK_SPACED], bytes[i - 1], bytes[i + 1]);
    return reflow_rows_breaks_far(w, at, words, spacy, feeds, i, run);
}

/* Whether the bytes [from, to) hold a pair of word characters with a break
 * allowed between them, each pair asked about unless they are letters. */
static inline int reflow_rows_direct_in(const ReflowRows *w, const Uint8 *bytes, Uint32 from,
                                        Uint32 to, Uint32 *where) {
    if (w->tables->letters_join && to - from <= 8 && to >= 8) {
        /* Eight bytes ending at to: are those from from all letters? */
        Uint64 eight;
        memcpy(&eight, bytes + to - 8, sizeof eight);
        eight = SDL_SwapLE64(eight);
        const Uint64 ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
        const Uint64 lower = eight | 0x2020202020202020ull;
        const Uint64 letters =
            (lower + (0x80 - 'a') * ones) & ~(lower + (0x80 - 'z' - 1) * ones) & high;
        const Uint64 wanted = high << 8 * (8 - (to - from));
        if ((letters & wanted) == wanted)
            return 0;
    }
    const Uint64(*const adjacent)[2] = w->tables->ascii[LINE_BREAK_ADJACENT];
    for (Uint32 p = to - 1; p > from; p--)
        if (reflow_rows_pair(adjacent, bytes[p - 1], bytes[p])) {
            *where = p;
            return 1;
        }
    return 0;
}

/* Whether anything is drawn on the page once the row's first used cells are
 * (into *now). Returns 0 when the steps must take the row: with nothing
 * drawn before, a space among those cells (which may or may not be drawn),
 * or a line feed ending the row, which then makes no newline. */
static inline int reflow_rows_drawn(Uint64 words, Uint64 spacy, Uint64 feeds, Uint32 used,
                                    int drawn, int *now) {
    const Uint64 before = (1ull << used) - 1;
    *now = drawn || (words & before) != 0;
    return *now || ((spacy & before) == 0 && !(feeds >> used & 1));
}

/* The rules after the separator at bit b of the row at at: after the last
 * word character before it, or as at the row's start when it has none. */
static inline LineBreakState reflow_rows_after(const ReflowRows *w, const Uint8 *bytes,
                                               Uint64 words, Uint32 b,
                                               const LineBreakState *rules_at) {
    const Uint64 below = words & ((1ull << b) - 1);
    if (below == 0)
        return *rules_at;
    LineBreakState rules;
    rules.current = reflow_rows_class(w, bytes[63 - (Uint32)__builtin_clzll(below)]);
    rules.after_space = 1;
    rules.started = 1;
    return rules;
}

/* The row from at, left cells of it free (columns in all, at most 62), the
 * rules where it starts in rules_at, the class before a run of spaces that
 * reaches back to at in run (LINE_BREAK_CLASSES when none may). */
static __attribute__((noinline)) int reflow_row(ReflowRows *w, Uint32 at, Uint32 left,
                                                Uint32 columns, const LineBreakState *rules_at,
                                                Uint8 run, int drawn, const ReflowRowBits *mk,
                                                ReflowRowEnd *end) {
    end->class_of = REFLOW_LINE_UNKNOWN;
    const ReflowRowBits m = *mk;
    const Uint64 words = m.words, feeds = m.feeds;
    const Uint64 row = (2ull << left) - 1; /* its cells and the byte after them */
    const Uint64 plain = words | m.spaces | feeds;
    if ((plain & row) != row)
        return REFLOW_ROW_LEFT;
    const Uint8 *const bytes = w->bytes + at;

    /* The line feeds of the row in turn, up to the first hard one. */
    Uint32 hard = 64;
    Uint64 spacy = m.spaces;
    for (Uint64 rest = feeds & row; rest != 0; rest &= rest - 1) {
        Uint32 bit = (Uint32)__builtin_ctzll(rest);
        int kind = reflow_rows_feed(w, at + bit);
        if (kind == REFLOW_HARD) {
            hard = bit;
            break;
        }
        if (kind != REFLOW_SPACE)
            return REFLOW_ROW_LEFT;
        spacy |= 1ull << bit;
    }

    /* A separator in the last cell or just after it, or the hard line feed. */
    Uint32 stop = hard;
    for (Uint64 ends = spacy & 3ull << (left - 1); ends != 0; ends &= ends - 1) {
        Uint32 i = (Uint32)__builtin_ctzll(ends);
        if (i >= stop)
            break;
        int breaks = reflow_rows_breaks(w, at, words, spacy, feeds, i, run);
        if (breaks < 0)
            return REFLOW_ROW_LEFT;
        if (breaks) {
            stop = i;
            break;
        }
    }
    if (stop <= left) {
        if (!reflow_rows_drawn(words, spacy, feeds, stop, drawn, &end->drawn))
            return REFLOW_ROW_LEFT;
        end->used = stop;
        end->next = at + stop + 1;
        if (stop == hard) {
            end->rules.started = 0;
            end->rules.current = 0;
            end->rules.after_space = 0;
        } else {
            end->rules = reflow_rows_after(w, bytes, words, stop, rules_at);
        }
        return REFLOW_ROW_TAKEN;
    }

    /* The word reaching past the row begins after the last separator in it,
     * or at the last place between its characters where a break is allowed. */
    Uint32 start = 0;
    for (Uint64 spaces = spacy & row; spaces != 0;) {
        Uint32 b = 63 - (Uint32)__builtin_clzll(spaces);
        int breaks = reflow_rows_breaks(w, at, words, spacy, feeds, b, run);
        if (breaks < 0)
            return REFLOW_ROW_LEFT;
        if (breaks) {
            start = b + 1;
            break;
        }
        spaces &= ~(1ull << b);
    }
    Uint32 between = 0;
    const int broken = left > start && reflow_rows_direct_in(w, bytes, start, left + 1, &between);

    /* Where that word ends: at a separator or a line feed, or at a place
     * between its characters where a break is allowed, within a line. */
    Uint32 stop_at = 64;
    for (Uint64 ends = (spacy | feeds) & ~row; ends != 0; ends &= ends - 1) {
        Uint32 e = (Uint32)__builtin_ctzll(ends);
        if ((plain & ((1ull << e) - 1)) != (1ull << e) - 1)
            return REFLOW_ROW_LEFT;
        if (feeds >> e & 1) {
            stop_at = e;
            break;
        }
        int breaks = reflow_rows_breaks(w, at, words, spacy, feeds, e, run);
        if (breaks < 0)
            return REFLOW_ROW_LEFT;
        if (breaks) {
            stop_at = e;
            break;
        }
    }
    if (stop_at == 64)
        return REFLOW_ROW_LEFT;
    const Uint32 begins = broken ? between : start;
    if (stop_at - begins > columns) {
        const Uint64(*const adjacent)[2] = w->tables->ascii[LINE_BREAK_ADJACENT];
        Uint32 p = left + 1;
        while (p < stop_at && !reflow_rows_pair(adjacent, bytes[p - 1], bytes[p]))
            p++;
        if (p - begins > columns)
            return REFLOW_ROW_LEFT;
    }
    if (!reflow_rows_drawn(words, spacy, feeds, begins, drawn, &end->drawn))
        return REFLOW_ROW_LEFT;
    end->used = begins;
    end->next = at + begins;
    if (broken) {
        end->rules.current = reflow_rows_class(w, bytes[begins - 1]);
        end->rules.after_space = 0;
        end->rules.started = 1;
    } else if (start == 0) {
        end->rules = *rules_at;
    } else {
        end->rules = reflow_rows_after(w, bytes, words, start - 1, rules_at);
    }
    return REFLOW_ROW_TAKEN;
}

/* reflow_row for the most common rows, with something drawn before them:
 * their line feeds decided in the masks, their separators single spaces
 * between two word characters, the word reaching over them ended by such a
 * space or a line feed. Returns REFLOW_ROW_LEFT for any other row, which
 * reflow_row then takes. */
static inline int reflow_row_quick(const ReflowRows *w, Uint32 at, Uint32 left, Uint32 columns,
                                   Uint64 row, Uint64 edge, ReflowRowEnd *end) {
    const ReflowRowMasks *kept = w->kept;
    const Uint32 off = at - kept->base;
    const Uint64 words = reflow_rows_near(kept->rows[REFLOW_ROW_WORDS], off),
                 spacy = reflow_rows_near(kept->rows[REFLOW_ROW_SPACY], off),
                 hards = reflow_rows_near(kept->rows[REFLOW_ROW_HARD], off);
    const Uint64 plain = words | spacy | hards;
    if ((plain & row) != row)
        return REFLOW_ROW_LEFT;
    const Uint8 *const bytes = w->bytes + at;
    const Uint64(*const spaced)[2] = w->tables->ascii[LINE_BREAK_SPACED];

    /* A separator in the last cell or just after it, or the first hard line
     * feed. */
    const Uint64 in_row = hards & row;
    const Uint32 hard = in_row ? (Uint32)__builtin_ctzll(in_row) : 64;
    Uint32 stop = hard;
    for (Uint64 ends = spacy & edge & ((in_row - 1) & ~in_row); ends != 0; ends &= ends - 1) {
        const Uint32 i = (Uint32)__builtin_ctzll(ends);
        if (i == 0 || (words >> (i - 1) & 5) != 5)
            return REFLOW_ROW_LEFT;
        if (bytes[i] != ' ' || reflow_rows_pair(spaced, bytes[i - 1], bytes[i + 1])) {
            stop = i;
            break;
        }
    }
    if (stop <= left) {
        end->drawn = 1;
        end->used = stop;
        end->next = at + stop + 1;
        if (stop == hard) {
            end->class_of = REFLOW_LINE_UNKNOWN;
            end->rules.started = 0;
            end->rules.current = 0;
            end->rules.after_space = 0;
        } else {
            end->class_of = at + stop - 1;
            end->rules.after_space = 1;
            end->rules.started = 1;
        }
        return REFLOW_ROW_TAKEN;
    }

    /* The word reaching past the row begins after its last separator, or at
     * the last break between its characters. */
    const Uint64 separators = spacy & row;
    if (separators == 0)
        return REFLOW_ROW_LEFT;
    const Uint32 b = 63 - (Uint32)__builtin_clzll(separators);
    if (b + 1 >= left || b == 0 || (words >> (b - 1) & 5) != 5 ||
        (bytes[b] == ' ' && !reflow_rows_pair(spaced, bytes[b - 1], bytes[b + 1])))
        return REFLOW_ROW_LEFT;
    const Uint32 start = b + 1;
    Uint32 between = 0;
    const int broken = reflow_rows_direct_in(w, bytes, start, left + 1, &between);
    const Uint32 begins = broken ? between : start;

    /* It ends at a separator or a line feed, within a line. */
    const Uint64 after = (spacy | hards) & ~row;
    if (after == 0)
        return REFLOW_ROW_LEFT;
    const Uint32 e = (Uint32)__builtin_ctzll(after);
    if ((plain & ((1ull << e) - 1)) != (1ull << e) - 1 || e - begins > columns)
        return REFLOW_ROW_LEFT;
    if (bytes[e] == ' ' &&
        ((words >> (e - 1) & 5) != 5 || !reflow_rows_pair(spaced, bytes[e - 1], bytes[e + 1])))
        return REFLOW_ROW_LEFT;
    end->drawn = 1;
    end->used = begins;
    end->next = at + begins;
    end->class_of = at + (broken ? begins - 1 : b - 1);
    end->rules.after_space = (Uint8)!broken;
    end->rules.started = 1;
    return REFLOW_ROW_TAKEN;
}

/* Where reflow_rows_run stands. */
typedef struct ReflowRun {
    Uint32 at;       /* the start of the next row */
    Sint32 row;      /* its row */
    Uint32 class_of; /* as in ReflowRowEnd, for the rules where it starts */
    LineBreakState rules;
    Uint32 left; /* cells of the row in use when the newline was refused */
    int full;    /* a newline was refused: the page ends at at */
    int drawn;   /* something is drawn on the page */
} ReflowRun;

/* How a whole row ends, from its start, packed in one word (0 when the
 * quick steps do not take it): where the next row begins (at least 1), and
 * REFLOW_WHOLE_SKIP when a separator or a hard line feed before it ends the
 * row (the cells in use stop one short of it); REFLOW_WHOLE_LAST when the
 * rows stop after it (a space or tab begins the next line);
 * REFLOW_WHOLE_FITS when the row ends with a word moved to the next row,
 * which must be no wider than a line (reflow_rows_fits): the next row taken
 * whole says so, as it ends at a break within its cells. The rules where the
 * next row begins follow from the byte before it (reflow_rows_rules). */
enum {
    REFLOW_WHOLE_NEXT = 0xFF,
    REFLOW_WHOLE_SKIP = 0x100,
    REFLOW_WHOLE_LAST = 0x200,
    REFLOW_WHOLE_FITS = 0x400
};

/* What every whole row of a page reads alike. */
typedef struct ReflowWholeRows {
    Uint64 row;  /* a row's cells and the byte after them */
    Uint64 edge; /* its last cell and the byte after it */
    Uint32 columns;
    int letters_join;
    const Uint64 (*spaced)[2];
    const Uint64 (*adjacent)[2];
} ReflowWholeRows;

/* The bytes of ASCII letters among the eight little-endian bytes of eight:
 * bit 7 of each. */
REFLOW_ROWS_INLINE Uint64 reflow_rows_letters8(Uint64 eight) {
    const Uint64 ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const Uint64 lower = eight | 0x2020202020202020ull;
    return (lower + (0x80 - 'a') * ones) & ~(lower + (0x80 - 'z' - 1) * ones) & high;
}

/* reflow_rows_direct_in from from to the byte after a whole row, for a word
 * part that is not all letters: where the last break is, or 0. With
 * letters joined, only the pairs beside a byte that is no letter are asked
 * about, eight bytes at a time from the end (seven pairs each). */
static __attribute__((noinline)) Uint32 reflow_rows_whole_between(const ReflowWholeRows *c,
                                                                  const Uint8 *bytes, Uint32 from) {
    Uint32 end = c->columns + 1; /* the pairs (p - 1, p) for from < p < end are left */
    if (c->letters_join)
        while (end > from + 1 && end >= 8) {
            const Uint32 start = end - 8;
            Uint64 eight;
            memcpy(&eight, bytes + start, sizeof eight);
            const Uint64 others =
                ~reflow_rows_letters8(SDL_SwapLE64(eight)) & 0x8080808080808080ull;
            /* Bit j for byte start + j; a pair (start + j - 1, start + j)
             * with either of them no letter, for j from 1 and p past from. */
            const Uint32 odd = (Uint32)(((others >> 7) * 0x0102040810204080ull) >> 56);
            const Uint32 low = from > start ? from - start : 0;
            for (Uint32 pairs = (odd | odd << 1) & 0xFEu & (0u - (2u << low)); pairs != 0;) {
                const Uint32 j = 31 - (Uint32)__builtin_clz(pairs);
                if (reflow_rows_pair(c->adjacent, bytes[start + j - 1], bytes[start + j]))
                    return start + j;
                pairs &= ~(1u << j);
            }
            end = start + 1;
        }
    for (Uint32 p = end - 1; p > from; p--)
        if (reflow_rows_pair(c->adjacent, bytes[p - 1], bytes[p]))
            return p;
    return 0;
}

/* Where reflow_rows_direct_in finds the last break in the word part from
 * from to the byte after a whole row, or 0 for none. */
REFLOW_ROWS_INLINE Uint32 reflow_rows_whole_direct(const ReflowWholeRows *c, const Uint8 *bytes,
                                                   Uint32 from) {
    const Uint32 to = c->columns + 1;
    if (c->letters_join && to - from <= 8) {
        /* Eight bytes ending at to: are those from from all letters? */
        Uint64 eight;
        memcpy(&eight, bytes + to - 8, sizeof eight);
        const Uint64 letters = reflow_rows_letters8(SDL_SwapLE64(eight));
        if (((~letters & 0x8080808080808080ull) >> 8 * (8 - (to - from))) == 0)
            return 0;
    }
    return reflow_rows_whole_between(c, bytes, from);
}

/* reflow_row_quick for a whole row from bytes, given its masks: how it
 * ends (REFLOW_WHOLE_NEXT...), or 0 when it is not taken. */
REFLOW_ROWS_INLINE Uint32 reflow_rows_whole(const ReflowWholeRows *c, const Uint8 *bytes,
                                            Uint64 words, Uint64 spacy, Uint64 hards) {
    const Uint64 row = c->row;
    const Uint64 plain = words | spacy | hards;
    if ((plain & row) != row)
        return 0;

    /* A separator in the last cell or just after it (a word character on
     * both sides, so never two), or the first hard line feed. */
    const Uint64 in_row = hards & row;
    const Uint64 ends = spacy & c->edge & ((in_row - 1) & ~in_row);
    if (ends != 0) {
        const Uint32 i = (Uint32)__builtin_ctzll(ends);
        if ((~words >> (i - 1) & 5) != 0)
            return 0;
        if (bytes[i] != ' ' || reflow_rows_pair(c->spaced, bytes[i - 1], bytes[i + 1]))
            return (i + 1) | REFLOW_WHOLE_SKIP;
    }
    if (in_row) {
        /* A space or tab at the next line's start is the steps'. */
        const Uint32 hard = (Uint32)__builtin_ctzll(in_row);
        const Uint8 next = bytes[hard + 1];
        return (hard + 1) | REFLOW_WHOLE_SKIP |
               (next == ' ' || next == '\t' ? REFLOW_WHOLE_LAST : 0);
    }

    /* The word reaching past the row begins after its last separator, or
     * at the last break between its characters. */
    const Uint64 separators = spacy & row;
    if (separators == 0)
        return 0;
    const Uint32 b = 63 - (Uint32)__builtin_clzll(separators);
    /* 1 <= b <= columns - 2, with word characters on both sides. */
    if (b - 1 >= c->columns - 2 || (~words >> (b - 1) & 5) != 0 ||
        (bytes[b] == ' ' && !reflow_rows_pair(c->spaced, bytes[b - 1], bytes[b + 1])))
        return 0;
    const Uint32 between = reflow_rows_whole_direct(c, bytes, b + 1);
    return (between ? between : b + 1) | REFLOW_WHOLE_FITS;
}

/* Whether the word that a row starts with (a word character), given the
 * row's masks, ends at a separator or a line feed within a line. */
REFLOW_ROWS_INLINE int reflow_rows_fits(const ReflowWholeRows *c, const Uint8 *bytes, Uint64 words,
                                        Uint64 spacy, Uint64 hards) {
    const Uint64 later = spacy | hards;
    if (later == 0 || !(words & 1))
        return 0;
    const Uint32 e = (Uint32)__builtin_ctzll(later);
    if ((~(words | later) & ((1ull << e) - 1)) != 0 || e > c->columns)
        return 0;
    return bytes[e] != ' ' || ((~words >> (e - 1) & 5) == 0 &&
                               reflow_rows_pair(c->spaced, bytes[e - 1], bytes[e + 1]));
}

/* reflow_rows_fits for the row at at. */
static __attribute__((noinline)) int reflow_rows_fits_at(const ReflowRows *w,
                                                         const ReflowWholeRows *c, Uint32 at) {
    const ReflowRowMasks *kept = w->kept;
    /* The masks may have started again past at: near the limit a later row
     * sorts from where it begins. */
    if ((at < kept->base || at + 64 > kept->sorted_end) && !reflow_rows_sort(w, at))
        return 0;
    const Uint32 off = at - kept->base;
    return reflow_rows_fits(c, w->bytes + at, reflow_rows_near(kept->rows[REFLOW_ROW_WORDS], off),
                            reflow_rows_near(kept->rows[REFLOW_ROW_SPACY], off),
                            reflow_rows_near(kept->rows[REFLOW_ROW_HARD], off));
}

/* The rules where a row begins at at, after a row taken whole: as at a
 * line start after a hard line feed, after a separator (a space or a soft
 * line feed) with the class of the byte before it, else after a break
 * between two characters with the class of the byte before. */
static void reflow_rows_rules(const ReflowRows *w, Uint32 at, LineBreakState *rules) {
    const ReflowRowMasks *kept = w->kept;
    const Uint8 *const classes = w->tables->blocks[w->tables->index[0]];
    const Uint8 before = w->bytes[at - 1];
    int hard, spacy;
    if (at - 1 >= kept->base && at - 1 < kept->sorted_end) {
        const Uint32 off = at - 1 - kept->base;
        hard = reflow_rows_near(kept->rows[REFLOW_ROW_HARD], off) & 1;
        spacy = reflow_rows_near(kept->rows[REFLOW_ROW_SPACY], off) & 1;
    } else {
        /* The masks started again past it. */
        const int kind = before == '\n'
                             ? reflow_break_kind(w->font, w->bytes, w->length, w->breaks, at - 1)
                             : -1;
        hard = kind == REFLOW_HARD;
        spacy = before == ' ' || kind == REFLOW_SPACE;
    }
    if (hard) {
        line_break_start(rules);
    } else if (spacy) {
        rules->current = classes[w->bytes[at - 2]];
        rules->after_space = 1;
        rules->started = 1;
    } else {
        rules->current = classes[w->bytes[at - 1]];
        rules->after_space = 0;
        rules->started = 1;
    }
}

/* reflow_rows_whole over whole rows one after another, the state in locals
 * while they last: stops in front of a row it does not take (the rules then
 * stand as *run says) or when the page is full. */
REFLOW_ROWS_INLINE void reflow_rows_run_in(const ReflowRows *w, ReflowRun *run, Uint32 columns,
                                           Sint32 last_row) {
    const Uint8 *const text = w->bytes;
    const ReflowRowMasks *const kept = w->kept;
    ReflowWholeRows c;
    c.row = (2ull << columns) - 1;
    c.edge = 3ull << (columns - 1);
    c.columns = columns;
    c.letters_join = w->tables->letters_join && columns + 1 >= 8;
    c.spaced = w->tables->ascii[LINE_BREAK_SPACED];
    c.adjacent = w->tables->ascii[LINE_BREAK_ADJACENT];
    Uint32 at = run->at, base = kept->base, sorted_end = kept->sorted_end;
    Sint32 newlines = last_row - run->row; /* that the page has room for */
    /* The last row taken: where it begins and how it ends. */
    Uint32 last_at = at, last = 0, from = at;
    if (!run->drawn) {
        /* The first row of a page: a line feed with nothing drawn before it
         * makes no newline (the rules start again after it), and a space
         * there may or may not be drawn; the other steps take those. */
        Uint64 words, spacy, hards;
        for (;;) {
            if (at + 64 > sorted_end) {
                if (!reflow_rows_sort(w, at))
                    return;
                base = kept->base;
                sorted_end = kept->sorted_end;
            }
            const Uint32 off = at - base;
            words = reflow_rows_near(kept->rows[REFLOW_ROW_WORDS], off);
            spacy = reflow_rows_near(kept->rows[REFLOW_ROW_SPACY], off);
            hards = reflow_rows_near(kept->rows[REFLOW_ROW_HARD], off);
            if (!(hards & 1))
                break;
            at++;
            run->at = at;
            line_break_start(&run->rules);
            if (text[at] == ' ' || text[at] == '\t')
                return; /* a line start: a space there is the steps' */
        }
        from = at;
        const Uint32 first = reflow_rows_whole(&c, text + at, words, spacy, hards);
        const Uint32 used = (first & REFLOW_WHOLE_NEXT) - ((first & REFLOW_WHOLE_SKIP) != 0);
        if (!first || !(words & ((1ull << used) - 1)))
            return;
        if (newlines == 0) {
            if ((first & REFLOW_WHOLE_FITS) &&
                !reflow_rows_fits_at(w, &c, at + (first & REFLOW_WHOLE_NEXT)))
                return;
            run->left = columns - used;
            run->full = 1;
            run->drawn = 1;
            run->at = at + (first & REFLOW_WHOLE_NEXT);
            run->row = last_row;
            return;
        }
        newlines--;
        last_at = at;
        last = first;
        at += first & REFLOW_WHOLE_NEXT;
        if (first & REFLOW_WHOLE_LAST)
            goto done;
    }
    for (;;) {
        if (at + 64 > sorted_end) {
            if (!reflow_rows_sort(w, at))
                break;
            base = kept->base;
            sorted_end = kept->sorted_end;
        }
        const Uint32 off = at - base;
        const Uint32 ending =
            reflow_rows_whole(&c, text + at, reflow_rows_near(kept->rows[REFLOW_ROW_WORDS], off),
                              reflow_rows_near(kept->rows[REFLOW_ROW_SPACY], off),
                              reflow_rows_near(kept->rows[REFLOW_ROW_HARD], off));
        if (!ending)
            break;
        if (newlines == 0) {
            /* The newline is refused: the page ends there, unless the word
             * moved to the next page is wider than a line. */
            const Uint32 next = at + (ending & REFLOW_WHOLE_NEXT);
            if ((ending & REFLOW_WHOLE_FITS) && !reflow_rows_fits_at(w, &c, next))
                break;
            run->left =
                columns - (ending & REFLOW_WHOLE_NEXT) + ((ending & REFLOW_WHOLE_SKIP) != 0);
            run->full = 1;
            last = 0;
            last_at = at;
            at = next;
            break;
        }
        newlines--;
        last_at = at;
        last = ending;
        at += ending & REFLOW_WHOLE_NEXT;
        if (ending & REFLOW_WHOLE_LAST)
            break;
    }
done:
    if ((last & REFLOW_WHOLE_FITS) && !reflow_rows_fits_at(w, &c, at)) {
        /* The last row's word is the steps': the row is too. */
        at = last_at;
        newlines++;
    }
    if (at != from) {
        run->drawn = 1;
        if (!run->full)
            reflow_rows_rules(w, at, &run->rules);
    }
    run->class_of = REFLOW_LINE_UNKNOWN;
    run->at = at;
    run->row = last_row - newlines;
}

static __attribute__((noinline)) void reflow_rows_run(const ReflowRows *w, ReflowRun *run,
                                                      Uint32 columns, Sint32 last_row) {
    reflow_rows_run_in(w, run, columns, last_row);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define REFLOW_ROWS_BMI2 1
/* The same with the shifts of BMI2, for the processors that run the AVX2
 * masks. */
__attribute__((target("bmi2"), noinline)) static void
reflow_rows_run_bmi2(const ReflowRows *w, ReflowRun *run, Uint32 columns, Sint32 last_row) {
    reflow_rows_run_in(w, run, columns, last_row);
}
#endif

int reflow_rows(ReflowLayout *r) {
    LayoutPage *page = r->page;
    Charactron *ctx = page->ctx;
    const Uint8 *bytes = page->bytes;
    Uint32 at = page->scan;
    LineBreakState rules = r->rules;
    if (page->limit - at < 64 || ctx->cells_left < 1)
        return 0;
    /* A row of CJK is no row of ASCII: the eight bytes at at tell most. */
    Uint64 eight;
    memcpy(&eight, bytes + at, sizeof eight);
    if (eight & 0x8080808080808080ull)
        return 0;
    /* After a line start the rules read a space as no separator: the steps
     * take it. */
    Uint8 run = LINE_BREAK_CLASSES;
    if (rules.started) {
        if (!rules.after_space || rules.current == r->tables->mandatory ||
            rules.current == r->tables->carriage_return)
            return 0;
        run = rules.current;
    } else if (bytes[at] == ' ' || bytes[at] == '\t') {
        return 0;
    }
    ReflowRows w;
    w.bytes = bytes;
    w.limit = page->limit;
    w.length = page->length;
    w.breaks = page->reflow;
    w.font = ctx->font;
    w.tables = r->tables;
    /* Pagination keeps the masks from page to page. */
    ReflowRowMasks alone;
    if (page->masks) {
        w.kept = &page->masks->reflow_rows;
    } else {
        reflow_row_masks_forget(&alone);
        w.kept = &alone;
    }
    reflow_rows_keep(&w, at);

    const Uint32 columns = (Uint32)ctx->columns;
    const Sint32 last_row = ctx->rows - 1;
    Sint32 row = ctx->row;
    Uint32 left = (Uint32)ctx->cells_left;
    int full = 0, drawn = page->drawn != 0;
    /* The masks of a whole row's cells and the byte after them, and of its
     * last cell and the byte after it. */
    const Uint64 whole_row = (2ull << columns) - 1, whole_edge = 3ull << (columns - 1);
    Uint32 class_of = REFLOW_LINE_UNKNOWN; /* the rules' class is yet to be read there */
    for (;;) {
        /* The quick steps' record and masks stay apart from the others', so
         * that they can live in registers. */
        ReflowRowEnd end, quick;
        if (left == columns) {
            /* Whole rows one after another. */
            if (class_of != REFLOW_LINE_UNKNOWN) {
                rules.current = reflow_rows_class(&w, bytes[class_of]);
                class_of = REFLOW_LINE_UNKNOWN;
            }
            ReflowRun going = {at, row, REFLOW_LINE_UNKNOWN, rules, left, 0, drawn};
#if REFLOW_ROWS_BMI2
            if (w.kept->bmi2)
                reflow_rows_run_bmi2(&w, &going, columns, last_row);
            else
#endif
                reflow_rows_run(&w, &going, columns, last_row);
            at = going.at;
            row = going.row;
            rules = going.rules;
            drawn = going.drawn;
            if (going.full) {
                left = going.left;
                full = 1;
                break;
            }
            run = rules.started && rules.after_space ? rules.current : LINE_BREAK_CLASSES;
            if (!rules.started && at < page->limit && (bytes[at] == ' ' || bytes[at] == '\t'))
                break;
        }
        if ((at < w.kept->base || at + 64 > w.kept->sorted_end) && !reflow_rows_sort(&w, at))
            break;
        const int whole = left == columns;
        if (drawn &&
            reflow_row_quick(&w, at, left, columns, whole ? whole_row : (2ull << left) - 1,
                             whole ? whole_edge : 3ull << (left - 1), &quick) == REFLOW_ROW_TAKEN) {
            end = quick;
        } else {
            if (class_of != REFLOW_LINE_UNKNOWN) {
                rules.current = reflow_rows_class(&w, bytes[class_of]);
                run = rules.after_space ? rules.current : LINE_BREAK_CLASSES;
                class_of = REFLOW_LINE_UNKNOWN;
            }
            ReflowRowBits exact;
            reflow_rows_exact(&w, at, &exact);
            ReflowRowEnd general;
            if (reflow_row(&w, at, left, columns, &rules, run, drawn, &exact, &general) !=
                REFLOW_ROW_TAKEN)
                break;
            end = general;
        }
        drawn = end.drawn;
        if (row >= last_row) {
            /* The newline is refused: the page ends there. */
            at = end.next;
            left -= end.used;
            full = 1;
            break;
        }
        row++;
        left = columns;
        at = end.next;
        rules = end.rules;
        class_of = end.class_of;
        if (class_of != REFLOW_LINE_UNKNOWN)
            continue; /* after a separator or a break, from the quick steps */
        if (!rules.started) {
            /* A line start: a space there is the steps'. */
            run = LINE_BREAK_CLASSES;
            if (at < page->limit && (bytes[at] == ' ' || bytes[at] == '\t'))
                break;
        } else {
            run = rules.after_space ? rules.current : LINE_BREAK_CLASSES;
        }
    }
    if (class_of != REFLOW_LINE_UNKNOWN)
        rules.current = reflow_rows_class(&w, bytes[class_of]);
    if (at != page->scan) {
        page->drawn += drawn && !page->drawn;
        page->scan = at;
        page->committed = at;
        page->word_end = at;
        r->rules = rules;
        reflow_cursor(page, row, (Sint32)left);
    }
    return full ? -1 : 0;
}
