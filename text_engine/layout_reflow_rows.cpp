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
 * and the characters of that word. */
#include "text_engine/font_bits.h"
#include "text_engine/layout_reflow_state.h"
#include "text_engine/plain_masks.h"
#include "text_engine/reflow_breaks.h"
#include "text_engine/utf8_runs.h"

#include <string.h>

/* Blocks of 64 bytes held, and sorted at a time. */
enum { REFLOW_ROWS_BLOCKS = 64, REFLOW_ROWS_AHEAD = 16 };

/* What the row steps read and remember between rows. */
typedef struct ReflowRows {
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 length;
    const ReflowBreaks *breaks;
    const Uint8 *font;
    const LineBreakTables *tables;
    /* The masks of the bytes [base, base + sorted), block k of sort s (bit i
     * for byte i of it) in rows[s][k]; the tabs and carriage returns are not
     * read. */
    PlainMasks64 sort;
    Uint32 base;
    Uint32 sorted;
    Uint32 sorted_end; /* base + sorted */
    Uint64 rows[BYTE_MASKS_SORTS][REFLOW_ROWS_BLOCKS + 1];
    /* Where the hard-wrapped line that the next line feed ends begins, and
     * whether it is printable ASCII and spaces up to where it was read. */
    Uint32 line_start;
    int line_plain;
    /* The line feeds read, the last of them at decided, and what each reads
     * as; asked about in the order of the text. */
    Uint32 decided;
    Uint32 feed_at[4];
    Uint8 feed_kind[4];
    int feed_next;
} ReflowRows;

#define REFLOW_LINE_UNKNOWN 0xFFFFFFFFu

/* The masks of the 64 bytes a row starts at. */
typedef struct ReflowRowMasks {
    Uint64 words;  /* 0x21..0x7E */
    Uint64 spaces; /* spaces, and the soft line feeds of the row */
    Uint64 feeds;  /* line feeds */
    Uint64 soft;   /* the soft line feeds of the row */
} ReflowRowMasks;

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
static inline Uint64 reflow_rows_near(const Uint64 *row, Uint32 off) {
    Uint64 bits;
    memcpy(&bits, (const Uint8 *)row + off / 8, sizeof bits);
    return SDL_SwapLE64(bits) >> (off % 8);
}

/* The masks of the 64 bytes from at into *m, sorting more blocks as needed;
 * 0 when fewer than 64 bytes are left before the limit. */
static int reflow_rows_masks(ReflowRows *w, Uint32 at, ReflowRowMasks *m) {
    if (w->limit - at < 64)
        return 0;
    while (at + 64 > w->sorted_end) {
        Uint32 held = w->sorted / 64;
        if (held + REFLOW_ROWS_AHEAD > REFLOW_ROWS_BLOCKS) {
            /* The blocks wholly behind at are done with. */
            Uint32 behind = (at - w->base) / 64;
            for (int s = 0; s < BYTE_MASKS_SORTS; s++)
                memmove(w->rows[s], w->rows[s] + behind, (held - behind) * sizeof(Uint64));
            w->base += 64 * behind;
            w->sorted -= 64 * behind;
            held -= behind;
        }
        Uint32 blocks = (w->limit - w->base - w->sorted) / 64;
        if (blocks == 0) {
            /* Near the limit the blocks stop short of the 64 bytes from at. */
            w->base = at;
            w->sorted = 0;
            w->sorted_end = at;
            continue;
        }
        /* The first rows may not be plain at all: two blocks to begin with. */
        const Uint32 ahead = held == 0 ? 2 : (Uint32)REFLOW_ROWS_AHEAD;
        blocks = blocks < ahead ? blocks : ahead;
        Uint64 *const rows[BYTE_MASKS_SORTS] = {w->rows[0] + held, w->rows[1] + held,
                                                w->rows[2] + held, w->rows[3] + held};
        w->sort(w->bytes + w->base + w->sorted, blocks, rows, BYTE_MASKS_SORTS);
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
        for (int s = 0; s < BYTE_MASKS_SORTS; s++)
            for (Uint32 k = held; k < held + blocks; k++)
                w->rows[s][k] = SDL_SwapLE64(w->rows[s][k]);
#endif
        /* The block after the last, read but shifted out. */
        for (int s = 0; s < BYTE_MASKS_SORTS; s++)
            w->rows[s][held + blocks] = 0;
        w->sorted += 64 * blocks;
        w->sorted_end = w->base + w->sorted;
    }
    /* Up to 7 of the top bits may read 0 in all three, as for bytes of
     * another kind: the row steps stop in front of them. */
    const Uint32 off = at - w->base;
    m->words = reflow_rows_near(w->rows[BYTE_MASKS_WORDS], off);
    m->spaces = reflow_rows_near(w->rows[BYTE_MASKS_SPACES], off);
    m->feeds = reflow_rows_near(w->rows[BYTE_MASKS_LINE_FEEDS], off);
    m->soft = 0;
    return 1;
}

/* The masks of the 64 bytes from at, every bit of them, after
 * reflow_rows_masks has given those near at. */
static void reflow_rows_exact(const ReflowRows *w, Uint32 at, ReflowRowMasks *m) {
    const Uint32 off = at - w->base, k = off / 64, shift = off % 64;
    m->words = reflow_rows_bits(w->rows[BYTE_MASKS_WORDS] + k, shift);
    m->spaces = reflow_rows_bits(w->rows[BYTE_MASKS_SPACES] + k, shift);
    m->feeds = reflow_rows_bits(w->rows[BYTE_MASKS_LINE_FEEDS] + k, shift);
}

/* Where the line that the byte at at is in begins, and whether it holds only
 * printable ASCII and spaces up to at, at most REFLOW_REACH bytes. */
static void reflow_rows_line(ReflowRows *w, Uint32 at) {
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
    w->line_start = start;
    w->line_plain = whole && utf8_ascii_run(bytes, start, at, ' ' - 1) == at - start;
}

/* Notes what the line feed at at reads as. */
static inline int reflow_rows_decided(ReflowRows *w, Uint32 at, int kind) {
    w->decided = at;
    w->feed_at[w->feed_next] = at;
    w->feed_kind[w->feed_next] = (Uint8)kind;
    w->feed_next = (w->feed_next + 1) & 3;
    /* The rows read every byte up to the next line feed they ask about. */
    w->line_start = at + 1;
    w->line_plain = 1;
    return kind;
}

/* reflow_rows_feed for a line feed read before, or one that the bytes next
 * to it do not decide. */
static __attribute__((noinline)) int reflow_rows_feed_far(ReflowRows *w, Uint32 at) {
    if (w->decided != REFLOW_LINE_UNKNOWN && at <= w->decided) {
        for (int i = 0; i < 4; i++)
            if (w->feed_at[i] == at)
                return w->feed_kind[i];
        return -1;
    }
    if (w->line_start == REFLOW_LINE_UNKNOWN)
        reflow_rows_line(w, at);
    int kind;
    if (w->breaks->wrap <= 0)
        kind = REFLOW_HARD;
    else if (!w->line_plain || at - w->line_start > REFLOW_REACH)
        kind = reflow_break_kind(w->font, w->bytes, w->length, w->breaks, at);
    else
        kind = reflow_plain_break_kind(w->font, w->bytes, w->length, w->breaks, w->line_start, at);
    return reflow_rows_decided(w, at, kind);
}

/* What the line feed at at reads as: REFLOW_HARD, REFLOW_SPACE or
 * REFLOW_JOINED (-1 when it was read too long ago). Line feeds are asked
 * about in the order of the text, each after those before it, so the line
 * before each begins after the last. */
static inline int reflow_rows_feed(ReflowRows *w, Uint32 at) {
    if ((w->decided == REFLOW_LINE_UNKNOWN || at > w->decided) && w->line_plain &&
        at - w->line_start <= REFLOW_REACH) {
        int kind = reflow_plain_break_quick(w->bytes, w->length, w->breaks, w->line_start, at);
        if (kind >= 0)
            return reflow_rows_decided(w, at, kind);
    }
    return reflow_rows_feed_far(w, at);
}

/* Whether the pair table allows a break between the bytes of ASCII a and b,
 * adjacent (LINE_BREAK_ADJACENT) or with spaces between them. */
static inline int reflow_rows_pair(const Uint64 (*ascii)[2], Uint8 a, Uint8 b) {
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
                                                Uint8 run, int drawn, const ReflowRowMasks *mk,
                                                ReflowRowEnd *end) {
    end->class_of = REFLOW_LINE_UNKNOWN;
    const ReflowRowMasks m = *mk;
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
 * their line feeds decided by the bytes next to them, their separators
 * single spaces between two word characters, the word reaching over them
 * ended by such a space or a line feed. Returns REFLOW_ROW_LEFT for any
 * other row, which reflow_row then takes. */
static inline int reflow_row_quick(ReflowRows *w, Uint32 at, Uint32 left, Uint32 columns,
                                   Uint64 row, Uint64 edge, const ReflowRowMasks *mk,
                                   ReflowRowEnd *end) {
    const Uint64 words = mk->words, feeds = mk->feeds;
    Uint64 spacy = mk->spaces;
    const Uint64 plain = words | spacy | feeds;
    if ((plain & row) != row)
        return REFLOW_ROW_LEFT;
    const Uint8 *const bytes = w->bytes + at;
    const Uint64(*const spaced)[2] = w->tables->ascii[LINE_BREAK_SPACED];

    /* The line feeds of the row, as the bytes next to them tell. */
    Uint32 hard = 64;
    for (Uint64 rest = feeds & row; rest != 0; rest &= rest - 1) {
        const Uint32 bit = (Uint32)__builtin_ctzll(rest), feed = at + bit;
        /* Not one read before (decided wraps round to 0 while unknown). */
        if (!w->line_plain || feed - w->line_start > REFLOW_REACH || feed < w->decided + 1)
            return REFLOW_ROW_LEFT;
        const int kind =
            reflow_plain_break_quick(w->bytes, w->length, w->breaks, w->line_start, feed);
        if (kind < 0)
            return REFLOW_ROW_LEFT;
        reflow_rows_decided(w, feed, kind);
        if (kind == REFLOW_HARD) {
            hard = bit;
            break;
        }
        spacy |= 1ull << bit;
    }

    /* A separator in the last cell or just after it, or the hard line feed. */
    Uint64 ends = spacy & edge;
    if (hard < 64)
        ends &= (1ull << hard) - 1;
    Uint32 stop = hard;
    for (; ends != 0; ends &= ends - 1) {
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
    const Uint64 after = (spacy | feeds) & ~row;
    if (after == 0)
        return REFLOW_ROW_LEFT;
    const Uint32 e = (Uint32)__builtin_ctzll(after);
    if ((plain & ((1ull << e) - 1)) != (1ull << e) - 1 || e - begins > columns)
        return REFLOW_ROW_LEFT;
    if (!(feeds >> e & 1) &&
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

/* Sorts the blocks that the 64 bytes from at need; 0 when fewer than 64
 * bytes are left before the limit. */
static __attribute__((noinline)) int reflow_rows_sort(ReflowRows *w, Uint32 at) {
    ReflowRowMasks m;
    return reflow_rows_masks(w, at, &m);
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

/* reflow_row_quick over whole rows one after another, the state in locals
 * while they last: stops in front of a row it does not take (the rules then
 * stand as *run says) or when the page is full. */
static void reflow_rows_run(ReflowRows *w, ReflowRun *run, Uint32 columns, Sint32 last_row) {
    const Uint8 *const text = w->bytes;
    const Uint32 limit = w->limit, length = w->length;
    const ReflowBreaks *const breaks = w->breaks;
    const Uint64(*const spaced)[2] = w->tables->ascii[LINE_BREAK_SPACED];
    const Uint8 *const classes = w->tables->blocks[w->tables->index[0]];
    const Uint64 row = (2ull << columns) - 1, edge = 3ull << (columns - 1);
    const Uint64(*const rows)[REFLOW_ROWS_BLOCKS + 1] = w->rows;
    Uint32 at = run->at, line_start = w->line_start, decided = w->decided;
    int line_plain = w->line_plain;
    Sint32 on = run->row;
    int drawn = run->drawn;
    Uint32 class_of = run->class_of;
    LineBreakState rules = run->rules;
    for (;;) {
        if (limit - at < 64 || (at + 64 > w->sorted_end && !reflow_rows_sort(w, at)))
            break;
        const Uint32 off = at - w->base;
        const Uint64 words = reflow_rows_near(rows[BYTE_MASKS_WORDS], off),
                     feeds = reflow_rows_near(rows[BYTE_MASKS_LINE_FEEDS], off);
        Uint64 spacy = reflow_rows_near(rows[BYTE_MASKS_SPACES], off);
        const Uint64 plain = words | spacy | feeds;
        if ((plain & row) != row)
            break;
        const Uint8 *const bytes = text + at;

        /* The line feeds of the row, as the bytes next to them tell. */
        Uint32 hard = 64;
        int taken = 1;
        for (Uint64 rest = feeds & row; rest != 0; rest &= rest - 1) {
            const Uint32 bit = (Uint32)__builtin_ctzll(rest), feed = at + bit;
            /* Not one read before (decided wraps round to 0 while unknown). */
            int kind = -1;
            if (line_plain && feed - line_start <= REFLOW_REACH && feed >= decided + 1)
                kind = reflow_plain_break_quick(text, length, breaks, line_start, feed);
            if (kind < 0) {
                taken = 0;
                break;
            }
            decided = feed;
            w->feed_at[w->feed_next] = feed;
            w->feed_kind[w->feed_next] = (Uint8)kind;
            w->feed_next = (w->feed_next + 1) & 3;
            line_start = feed + 1;
            line_plain = 1;
            if (kind == REFLOW_HARD) {
                hard = bit;
                break;
            }
            spacy |= 1ull << bit;
        }
        if (!taken)
            break;

        /* A separator in the last cell or just after it, or the hard line
         * feed. */
        Uint64 ends = spacy & edge;
        if (hard < 64)
            ends &= (1ull << hard) - 1;
        Uint32 stop = hard;
        for (; ends != 0; ends &= ends - 1) {
            const Uint32 i = (Uint32)__builtin_ctzll(ends);
            if (i == 0 || (words >> (i - 1) & 5) != 5) {
                taken = 0;
                break;
            }
            if (bytes[i] != ' ' || reflow_rows_pair(spaced, bytes[i - 1], bytes[i + 1])) {
                stop = i;
                break;
            }
        }
        if (!taken)
            break;
        Uint32 used, next, after_class;
        int after_space, started = 1;
        if (stop <= columns) {
            used = stop;
            next = at + stop + 1;
            started = stop != hard;
            after_space = 1;
            after_class = at + stop - 1;
        } else {
            /* The word reaching past the row begins after its last
             * separator, or at the last break between its characters; it ends
             * at a separator or a line feed, within a line. */
            const Uint64 separators = spacy & row;
            if (separators == 0)
                break;
            const Uint32 b = 63 - (Uint32)__builtin_clzll(separators);
            if (b + 1 >= columns || b == 0 || (words >> (b - 1) & 5) != 5 ||
                (bytes[b] == ' ' && !reflow_rows_pair(spaced, bytes[b - 1], bytes[b + 1])))
                break;
            const Uint32 start = b + 1;
            Uint32 between = 0;
            const int broken = reflow_rows_direct_in(w, bytes, start, columns + 1, &between);
            const Uint32 begins = broken ? between : start;
            const Uint64 later = (spacy | feeds) & ~row;
            if (later == 0)
                break;
            const Uint32 e = (Uint32)__builtin_ctzll(later);
            if ((plain & ((1ull << e) - 1)) != (1ull << e) - 1 || e - begins > columns)
                break;
            if (!(feeds >> e & 1) && ((words >> (e - 1) & 5) != 5 ||
                                      !reflow_rows_pair(spaced, bytes[e - 1], bytes[e + 1])))
                break;
            used = begins;
            next = at + begins;
            after_space = !broken;
            after_class = at + (broken ? begins - 1 : b - 1);
        }
        if (!drawn) {
            /* The first row of a page: a line feed with nothing drawn before
             * it makes no newline, and a space there may or may not be
             * drawn; the other steps take those. */
            const Uint64 before = (1ull << used) - 1;
            if (!(words & before) && ((spacy & before) || !started))
                break;
            drawn = (words & before) != 0;
        }
        if (on >= last_row) {
            /* The newline is refused: the page ends there. */
            run->left = columns - used;
            run->full = 1;
            at = next;
            break;
        }
        on++;
        at = next;
        rules.started = (Uint8)started;
        rules.after_space = (Uint8)(started && after_space);
        rules.current = 0;
        class_of = started ? after_class : REFLOW_LINE_UNKNOWN;
        if (!started && at < limit && (text[at] == ' ' || text[at] == '\t'))
            break; /* a line start: a space there is the steps' */
    }
    if (class_of != REFLOW_LINE_UNKNOWN) {
        rules.current = classes[text[class_of]];
        class_of = REFLOW_LINE_UNKNOWN;
    }
    w->line_start = line_start;
    w->line_plain = line_plain;
    w->decided = decided;
    run->at = at;
    run->row = on;
    run->drawn = drawn;
    run->class_of = class_of;
    run->rules = rules;
}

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
    w.sort = plain_masks_chosen();
    w.base = at;
    w.sorted = 0;
    w.sorted_end = at;
    w.line_start = REFLOW_LINE_UNKNOWN;
    w.line_plain = 0;
    w.decided = REFLOW_LINE_UNKNOWN;
    for (int i = 0; i < 4; i++)
        w.feed_at[i] = REFLOW_LINE_UNKNOWN;
    w.feed_next = 0;

    /* The line that the first line feed ends begins before at. */
    reflow_rows_line(&w, at);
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
        ReflowRowMasks m;
        if (left == columns) {
            /* Whole rows one after another. */
            if (class_of != REFLOW_LINE_UNKNOWN) {
                rules.current = reflow_rows_class(&w, bytes[class_of]);
                class_of = REFLOW_LINE_UNKNOWN;
            }
            ReflowRun going = {at, row, REFLOW_LINE_UNKNOWN, rules, left, 0, drawn};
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
        if (!reflow_rows_masks(&w, at, &m))
            break;
        const int whole = left == columns;
        if (drawn && reflow_row_quick(&w, at, left, columns, whole ? whole_row : (2ull << left) - 1,
                                      whole ? whole_edge : 3ull << (left - 1), &m,
                                      &quick) == REFLOW_ROW_TAKEN) {
            end = quick;
        } else {
            if (class_of != REFLOW_LINE_UNKNOWN) {
                rules.current = reflow_rows_class(&w, bytes[class_of]);
                run = rules.after_space ? rules.current : LINE_BREAK_CLASSES;
                class_of = REFLOW_LINE_UNKNOWN;
            }
            ReflowRowMasks exact;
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
