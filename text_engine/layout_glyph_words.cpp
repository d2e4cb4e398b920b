/* Pagination's way through CJK and other text of characters that every way
 * of sizing agrees on: each character decoded once, its cells from the width
 * classes, and a word wider than a line placed as it grows. */
#include "text_engine/byte_masks.h"
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/layout_masks.h"
#include "text_engine/layout_state.h"
#include "text_engine/utf8_warnings.h"
#include "text_engine/width_class.h"

#include <string.h>

/* The cursor where the pending word began, and the long word's steps
 * (layout_long_word) over the pending word, taken as its characters come
 * from that cursor: where they would be put if the word turns out wider
 * than a line. All of it is held apart from the grid, in registers, and the
 * grid is told where the cursor stands when the stretch ends. */
typedef struct GlyphRun {
    Sint32 row, left;               /* the cursor */
    Sint32 stream_row, stream_left; /* the long word's steps */
    Sint32 last_row, columns;
    Sint32 width;     /* counted cells of the pending word */
    Uint32 committed; /* where the pending word begins */
    Uint32 placed;    /* just past the last character the steps took */
    int drawn;        /* something is drawn on the page */
    int full;         /* a newline of the steps was refused: the page ends there */
    Sint32 stopped_left;
    Uint32 stopped_placed; /* placed then */
    Uint32 stopped_end;    /* just past the character that did not fit */
    Uint64 stopped_mark;   /* the warnings written up to it */
    int astral;            /* characters above U+FFFF in the pending word (or 1 for any) */
    Uint64 astral_mark;    /* the warnings written from the first of them */
} GlyphRun;

/* Where the steps stand once a newline is refused: beyond any word's reach,
 * so that no further newline is tried. */
#define GLYPH_STOPPED 0x40000000

static inline int glyph_newline(Sint32 *row, Sint32 *left, const GlyphRun *run) {
    if (*row >= run->last_row)
        return -1;
    *row += 1;
    *left = run->columns;
    return 0;
}

/* The steps follow the cursor again: a new word begins at it. */
static inline void glyph_restart(GlyphRun *run, Uint32 at) {
    run->stream_row = run->row;
    run->stream_left = run->left;
    run->width = 0;
    run->committed = at;
    run->placed = at;
    run->astral = 0;
}

/* The long word's steps for one more character of the pending word, of
 * cells cells, [from, end). */
static inline void glyph_take(GlyphRun *run, Sint32 cells, Uint32 end) {
    if (run->stream_left < cells) {
        if (run->stream_row < run->last_row) {
            run->stream_row++;
            run->stream_left = run->columns;
        } else {
            run->full = 1;
            run->stopped_left = run->stream_left;
            run->stopped_placed = run->placed;
            run->stopped_end = end;
            run->stopped_mark = run->astral ? utf8_warnings_mark() : 0;
            run->stream_left = GLYPH_STOPPED;
        }
    }
    run->stream_left -= cells;
    run->width += cells;
    run->placed = end;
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

/* The pending word has grown wider than a line at scan: it is put where the
 * steps have followed it (the cursor moves there) and a new word begins.
 * Returns -1 when the page filled up inside it: the page ends just past the
 * last character put, the cursor where the refused newline left it. */
static inline int glyph_flush(GlyphRun *run, const Uint8 *bytes, Uint32 scan) {
    if (run->astral)
        layout_warn_again(bytes, run->committed, run->full ? run->stopped_end : scan,
                          run->astral_mark, run->full ? run->stopped_mark : utf8_warnings_mark());
    if (run->full) {
        run->row = run->stream_row;
        run->left = run->stopped_left;
        run->committed = run->stopped_placed;
        return -1;
    }
    run->row = run->stream_row;
    run->left = run->stream_left;
    run->drawn = 1;
    glyph_restart(run, scan);
    return 0;
}

/* glyph_take and, when the word grows wider than a line, glyph_flush, for
 * the character at a line end: whether the steps' line ends there and
 * whether the word is put there change from line to line, so both are
 * chosen by values rather than branches, save where the page fills or
 * characters above U+FFFF need their warnings again. Returns -1 when the
 * page filled up inside the word. */
static inline int glyph_take_line_end(GlyphRun *run, const Uint8 *bytes, Sint32 cells, Uint32 end) {
    const int wraps = run->stream_left < cells;
    if (wraps & (run->stream_row >= run->last_row)) {
        glyph_take(run, cells, end);
        return run->width > run->columns ? glyph_flush(run, bytes, end) : 0;
    }
    run->stream_row += wraps;
    run->stream_left = (wraps ? run->columns : run->stream_left) - cells;
    run->width += cells;
    run->placed = end;
    const int flush = run->width > run->columns;
    if (flush & ((run->astral != 0) | run->full))
        return glyph_flush(run, bytes, end);
    run->row = flush ? run->stream_row : run->row;
    run->left = flush ? run->stream_left : run->left;
    run->drawn |= flush;
    run->committed = flush ? end : run->committed;
    run->width = flush ? 0 : run->width;
    return 0;
}

/* The separator steps for the pending word, whose run only counts its
 * cells, ended at word_end by a space or a line feed that ends at after.
 * Returns -1 when the page is full; the page ends at committed. */
static inline int glyph_separator(GlyphRun *run, const Uint8 *bytes, Uint32 word_end, Uint32 after,
                                  Sint32 cp) {
    if (run->left < run->width && glyph_newline(&run->row, &run->left, run) < 0)
        return -1;
    if (run->astral)
        layout_warn_again(bytes, run->committed, word_end, run->astral_mark, utf8_warnings_mark());
    run->left -= run->width;
    run->drawn |= run->width != 0;
    run->committed = after;
    if (cp == '\n') {
        if (run->drawn && glyph_newline(&run->row, &run->left, run) < 0)
            return -1;
    } else if (run->left < 2) {
        if (glyph_newline(&run->row, &run->left, run) < 0)
            return -1;
    } else {
        run->left -= 1;
    }
    glyph_restart(run, after);
    return 0;
}

/* The smaller of what the pending word's line and the steps' line have
 * left: a character of no more cells goes on without a line end. */
static inline Sint32 glyph_room(const GlyphRun *run) {
    Sint32 word = run->columns - run->width;
    return word < run->stream_left ? word : run->stream_left;
}

/* The width class of the character 1110xxxx 10xxxxxx 10xxxxxx at bytes. */
static inline Sint32 glyph_class3(const Uint8 *classes, const Uint8 *bytes) {
    return classes[(bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu)];
}

/* glyph_wide_run on targets of 64-bit words, where the width classes have
 * their quarters: those of 32 bits (armhf) count fewer instructions per
 * byte through glyph_block_run alone. */
#define GLYPH_WIDE_RUNS WIDTH_CLASS_HAS_QUARTERS

#if GLYPH_WIDE_RUNS
/* Where the class of the quarter of its block that a character of three
 * bytes at bytes lies in is found, among the width classes' quarters. */
static inline Uint32 glyph_quarter(const Uint8 *bytes) {
    Uint32 word;
    memcpy(&word, bytes, sizeof word);
    return SDL_SwapLE32(word) & WIDTH_CLASS_QUARTER_BITS;
}

/* How many characters glyph_wide_run sizes before it follows the steps
 * through them. */
#define GLYPH_WIDE_CHUNK 128

/* The cells of character i of the sixteen of three bytes at from - 3 * i,
 * whose block is mixed: its own class when it is one of the first count,
 * which are whole; count becomes i when that is 0. Kept apart from the
 * loop that calls it, which reads nothing for it. */
static __attribute__((noinline)) Uint32 glyph_wide_mixed(const Uint8 *classes, const Uint8 *from,
                                                         Uint32 i, Uint32 *count) {
    if (i >= *count)
        return 0;
    const Uint32 cells = (Uint32)glyph_class3(classes, from);
    if (cells == WIDTH_CLASS_OTHER)
        *count = i;
    return cells;
}

/* The cells of up to most (a multiple of 16, at most GLYPH_WIDE_CHUNK)
 * characters of three bytes of class 1 or 2 from bytes, sixteen whole ones
 * found at a time, each sized by its quarter of a block: sums[j] is the
 * cells of the first j (sums[0] is 0). Returns how many; *ended is set when
 * the run of them ends there (another form or class follows, or the text is
 * near its end) rather than the chunk. */
static inline Uint32 glyph_wide_sums(const Uint8 *bytes, Uint32 limit, const Uint8 *classes,
                                     Uint32 most, Uint16 *sums, int *ended) {
    const Uint8 *quarters = classes + WIDTH_CLASS_QUARTERS;
    Uint32 n = 0, sum = 0;
    sums[0] = 0;
    *ended = 1;
    /* Each character is read as four bytes: one past the sixteen. */
    while (limit - 3 * n > 48) {
        const Uint8 *from = bytes + 3 * n;
        Uint32 count = byte_masks_threes48(from);
        Uint16 *to = sums + n + 1;
        if (count < 16) {
            /* The sixteen are summed whether whole or not, those past the
             * whole ones as nothing (and their sums are not read). */
            const Uint32 whole = (1u << count) - 1;
#pragma GCC unroll 16
            for (Uint32 i = 0; i < 16; i++) {
                const Uint32 index = glyph_quarter(from + 3 * i) & -(whole >> i & 1);
                Uint32 cells = quarters[index] & -(whole >> i & 1);
                if (__builtin_expect(cells == WIDTH_CLASS_MIXED, 0))
                    cells = glyph_wide_mixed(classes, from + 3 * i, i, &count);
                sum += cells;
                to[i] = (Uint16)sum;
            }
            return n + count;
        }
#pragma GCC unroll 16
        for (Uint32 i = 0; i < 16; i++) {
            Uint32 cells = quarters[glyph_quarter(from + 3 * i)];
            if (__builtin_expect(cells == WIDTH_CLASS_MIXED, 0))
                cells = glyph_wide_mixed(classes, from + 3 * i, i, &count);
            sum += cells;
            to[i] = (Uint16)sum;
        }
        n += count;
        if (count < 16)
            return n;
        if (n == most) {
            *ended = 0;
            return n;
        }
    }
    return n;
}

/* The first character e from lo on that does not go on where room cells
 * are left after the sums' lo: sums[e + 1] - sums[lo] > room, given that
 * one does before the chunk's end n (sums[n] - sums[lo] > room). */
static inline Uint32 glyph_wide_next(const Uint16 *sums, Uint32 lo, Sint32 room) {
    /* Each character has one or two cells: at least half of room's cells
     * go on in whole characters. */
    const Uint32 half = (Uint32)room / 2;
    Uint32 e = lo + half;
    const Uint32 reach = sums[lo] + (Uint32)room;
    while (sums[e + 1] <= reach)
        e++;
    return e;
}

/* Runs of characters of three bytes of class 1 or 2 (most of CJK, with its
 * punctuation), a chunk at a time. The long word's steps break their lines
 * where a character does not fit in what is left of the line, whatever the
 * word does, and the word is put wherever it grows wider than a line,
 * wherever the steps' lines break: so the characters at which the steps'
 * lines end and those at which the word is put are found apart, each from the
 * one before, from the sums of the chunk's cells; and the cursor is then
 * where the steps stood at the last of the latter. The chunk's characters, up
 * to the one whose newline the page refuses, are the same as glyph_take and
 * glyph_flush for each in turn (fast_paths_test holds it equal to
 * layout_page_steps). It stops in front of anything those would treat
 * otherwise: a character of another form or class, the one whose newline is
 * refused, or characters above U+FFFF pending, which glyph_block_run and the
 * characters one by one then take. A grid of this path has two columns or
 * more, so that a character always fits on a new line: each line breaks at a
 * later character than the one before. */
static inline void glyph_wide_run(GlyphRun *run, const Uint8 *bytes, Uint32 *scan, Uint32 limit,
                                  const Uint8 *classes) {
    if (run->astral | run->full)
        return;
    const Sint32 columns = run->columns, last_row = run->last_row;
    Uint32 at = *scan;
    Uint16 sums[GLYPH_WIDE_CHUNK + 1];
    Uint16 breaks[GLYPH_WIDE_CHUNK];
    int ended = 0;
    while (!ended) {
        /* No more characters than the page has cells left for, if all had
         * two: the chunk the page ends in is summed no further than need
         * be, and the next page begins before it. */
        const Uint32 page_cells =
            (Uint32)run->stream_left + (Uint32)(last_row - run->stream_row) * (Uint32)columns;
        const Uint32 most = page_cells / 2 + 16 < GLYPH_WIDE_CHUNK ? (page_cells / 2 + 16) & ~15u
                                                                   : GLYPH_WIDE_CHUNK;
        const Uint32 n = glyph_wide_sums(bytes + at, limit - at, classes, most, sums, &ended);
        if (n == 0)
            break;
        /* Where the steps' lines break: the first character of each new
         * line, each found from the one before, room cells on from it;
         * most often all of them have two cells, and it is then half of
         * room on, known before the sums confirm it. The line the chunk
         * begins in began stream_left - columns cells before it. */
        Uint32 end = n, lines = 0, lo = 0;
        Sint32 room = run->stream_left;
        for (;;) {
            const Uint32 half = (Uint32)room / 2;
            Uint32 e = lo + half;
            if (!__builtin_expect(e < n && (Uint32)(sums[e + 1] - sums[lo]) == 2 * half + 2, 1)) {
                if (sums[lo] + (Uint32)room >= sums[n])
                    break;
                e = glyph_wide_next(sums, lo, room);
            }
            if (run->stream_row + (Sint32)lines >= last_row) {
                /* The page refuses this newline: left to the steps. */
                end = e;
                ended = 1;
                break;
            }
            breaks[lines++] = (Uint16)e;
            lo = e;
            room = columns;
        }
        /* Where the word grows wider than a line, before end, the same
         * way: the word the chunk begins in has width cells. */
        Sint32 flushed = -1;
        lo = 0;
        room = columns - run->width;
        for (;;) {
            const Uint32 half = (Uint32)room / 2;
            Uint32 e = lo + half;
            if (!__builtin_expect(e < end && (Uint32)(sums[e + 1] - sums[lo]) == 2 * half + 2, 1)) {
                if (sums[lo] + (Uint32)room >= sums[end])
                    break;
                e = glyph_wide_next(sums, lo, room);
            }
            flushed = (Sint32)e;
            lo = e + 1;
            room = columns;
        }
        /* The steps at end, and the cursor where they stood past the last
         * character at which the word was put. */
        const Sint32 first_line = run->stream_left - columns;
        if (flushed >= 0) {
            Uint32 k = lines;
            while (k > 0 && breaks[k - 1] > (Uint32)flushed)
                k--;
            const Sint32 line = k > 0 ? (Sint32)sums[breaks[k - 1]] : first_line;
            run->row = run->stream_row + (Sint32)k;
            run->left = columns - ((Sint32)sums[flushed + 1] - line);
            run->committed = at + 3 * ((Uint32)flushed + 1);
            run->drawn = 1;
            run->width = sums[end] - sums[flushed + 1];
        } else {
            run->width += sums[end];
        }
        const Sint32 line = lines > 0 ? (Sint32)sums[breaks[lines - 1]] : first_line;
        run->stream_row += (Sint32)lines;
        run->stream_left = columns - ((Sint32)sums[end] - line);
        if (end > 0)
            run->placed = at + 3 * end;
        at += 3 * end;
    }
    *scan = at;
}

#endif

/* Characters of three bytes (most of CJK), four at a time from code point
 * blocks of one width class while they fit in the word's line and on the
 * steps' line, one at a time across a line end or from a block of mixed
 * classes; the word flushed whenever it grows wider than a line: the same
 * steps as for each in turn (fast_paths_test holds it equal to
 * layout_page_steps). Returns 0 in front of any other character, -1 when
 * the page filled up inside the word (*scan then where it stopped). */
static inline int glyph_block_run(GlyphRun *run, const Uint8 *bytes, Uint32 *scan, Uint32 limit,
                                  const Uint8 *classes) {
    const Uint8 *blocks = classes + WIDTH_CLASS_BLOCKS;
    Uint32 at = *scan;
    Sint32 room = glyph_room(run), taken = 0;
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
        Sint32 c0 = blocks[(Uint16)front], c1 = blocks[(Uint16)(front >> 24)];
        Sint32 c2 = blocks[(Uint16)back], c3 = blocks[(Uint16)(back >> 24)];
        /* A mixed block makes the sum more than a line holds. */
        Sint32 cells = c0 + c1 + c2 + c3;
        if (cells <= room) {
            room -= cells;
            taken += cells;
            at += 12;
            continue;
        }
        /* Across the line end, or at a mixed block: the characters before
         * the one that does not go on go as the others, since their sums
         * grow one by one, that one through the steps, and the rest of the
         * four are read again. */
        const Sint32 p1 = c0, p2 = p1 + c1, p3 = p2 + c2;
        /* All of it by masks (0 or -1) that the sums make: which of the
         * four comes next changes from line to line. */
        const Sint32 f1 = -(Sint32)(p1 <= room), f2 = -(Sint32)(p2 <= room),
                     f3 = -(Sint32)(p3 <= room);
        const Uint32 fits = (Uint32) - (f1 + f2 + f3);
        taken += (c0 & f1) + (c1 & f2) + (c2 & f3);
        Sint32 next = c0 + ((c1 - c0) & f1) + ((c2 - c1) & f2) + ((c3 - c2) & f3);
        at += 3 * fits;
        run->width += taken;
        run->stream_left -= taken;
        run->placed = taken > 0 ? at : run->placed;
        taken = 0;
        if (next == WIDTH_CLASS_MIXED) {
            next = glyph_class3(classes, bytes + at);
            if (next == WIDTH_CLASS_OTHER) {
                *scan = at;
                return 0;
            }
        }
        at += 3;
        if (glyph_take_line_end(run, bytes, next, at) < 0) {
            *scan = at;
            return -1;
        }
        room = glyph_room(run);
    }
    run->width += taken;
    run->stream_left -= taken;
    if (taken > 0)
        run->placed = at;
    *scan = at;
    return 0;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GLYPH_MIXED_AVX2 1
#define GLYPH_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

/* The width class table at the 8 indexes in index (32-bit): one gather,
 * each class in the low byte of its lane. */
GLYPH_AVX2 static inline __m256i glyph_classes8(const Uint8 *classes, __m256i index) {
    __m256i got = _mm256_i32gather_epi32((const int *)classes, index, 1);
    return _mm256_and_si256(got, _mm256_set1_epi32(0xFF));
}

/* The classes by their first two bytes (WIDTH_CLASS_PAIRS) of the 32
 * positions whose bytes are v0 and the next ones v1, as bytes in order. */
GLYPH_AVX2 static inline __m256i glyph_pair_classes32(const Uint8 *pairs, __m256i v0, __m256i v1) {
    /* Lanes of 16 bits, first byte lowest: positions 0-7 and 16-23 in low,
     * 8-15 and 24-31 in high. */
    const __m256i low = _mm256_unpacklo_epi8(v0, v1), high = _mm256_unpackhi_epi8(v0, v1);
    __m256i q0 = glyph_classes8(pairs, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(low)));
    __m256i q1 = glyph_classes8(pairs, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(high)));
    __m256i q2 = glyph_classes8(pairs, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(low, 1)));
    __m256i q3 = glyph_classes8(pairs, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(high, 1)));
    /* Packed within lanes: q0's first four, q1's, q2's, q3's, then their
     * last four; the dwords put back in order. */
    __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(q0, q1), _mm256_packus_epi32(q2, q3));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

/* The code point of the sequence 11110xxx 10xxxxxx 10xxxxxx 10xxxxxx at
 * from. */
GLYPH_AVX2 static inline Uint32 glyph_four_value(const Uint8 *from) {
    Uint32 word;
    memcpy(&word, from, sizeof word);
    return _pext_u32(__builtin_bswap32(word), 0x073F3F3F);
}

/* The code point of the sequence 1110xxxx 10xxxxxx 10xxxxxx at from, whose
 * next byte may be read. */
GLYPH_AVX2 static inline Uint32 glyph_three_value(const Uint8 *from) {
    Uint32 word;
    memcpy(&word, from, sizeof word);
    return _pext_u32(__builtin_bswap32(word), 0x0F3F3F00);
}

/* The scanner's warnings for the characters above U+FFFF that begin at the
 * bits of fours in the 64 bytes at at, in order. */
GLYPH_AVX2 static inline void glyph_warn_fours(GlyphRun *run, const Uint8 *bytes, Uint32 at,
                                               Uint64 fours) {
    if (fours == 0)
        return;
    if (run->astral == 0)
        run->astral_mark = utf8_warnings_mark();
    /* Room for as many as 64 bytes can begin. */
    run->astral = 1;
    char *line = utf8_warnings_room(16);
    if (__builtin_expect(line == NULL, 0)) {
        for (; fours; fours &= fours - 1)
            utf8_warn(glyph_four_value(bytes + at + _tzcnt_u64(fours)));
        return;
    }
    for (; fours; fours &= fours - 1)
        line = utf8_warning_line(line, glyph_four_value(bytes + at + _tzcnt_u64(fours)));
    utf8_warnings_wrote(line);
}

/* The bits of bytes lo (0..31) and hi (32..63) as one mask, first byte
 * lowest. */
GLYPH_AVX2 static inline Uint64 glyph_mask64(__m256i lo, __m256i hi) {
    return (Uint64)(Uint32)_mm256_movemask_epi8(lo) | (Uint64)(Uint32)_mm256_movemask_epi8(hi)
                                                          << 32;
}

/* Sums of the 32 bytes of cv up to and with each. */
GLYPH_AVX2 static inline __m256i glyph_sums32(__m256i cv) {
    __m256i sums = _mm256_add_epi8(cv, _mm256_slli_si256(cv, 1));
    sums = _mm256_add_epi8(sums, _mm256_slli_si256(sums, 2));
    sums = _mm256_add_epi8(sums, _mm256_slli_si256(sums, 4));
    sums = _mm256_add_epi8(sums, _mm256_slli_si256(sums, 8));
    const __m256i carry =
        _mm256_shuffle_epi8(_mm256_permute2x128_si256(sums, sums, 0x08), _mm256_set1_epi8(15));
    return _mm256_add_epi8(sums, carry);
}

/* While the characters ahead are well-formed sequences of any length whose
 * classes are 1 or 2 (characters above U+FFFF taking U+FFFD's, with their
 * warnings), 64 bytes at a time: the sequences found by masks of their
 * bytes, their classes gathered from the table, and the word and the long
 * word's steps followed by sums of their cells, so that only where a line
 * ends or the word grows wider than a line is a character taken through
 * glyph_take and glyph_flush: the same steps as for each in turn
 * (fast_paths_test holds it equal to layout_page_steps). Stops in front of
 * anything else; returns -1 when the page filled up inside the word. */
GLYPH_AVX2 static int glyph_mixed_run(GlyphRun *held, const Uint8 *bytes, Uint32 *scan,
                                      Uint32 limit, const Uint8 *classes) {
    /* A copy that no store of a warning's bytes can reach, so that it stays
     * in registers. */
    GlyphRun copy = *held;
    GlyphRun *run = &copy;
    const Sint32 columns = run->columns;
    const Uint8 *pairs = classes + WIDTH_CLASS_PAIRS;
    const __m256i zero = _mm256_setzero_si256();
    Uint32 at = *scan;
    while (limit - at >= 72) {
        const Uint8 *from = bytes + at;
        const __m256i v0 = _mm256_loadu_si256((const __m256i *)from);
        const __m256i w0 = _mm256_loadu_si256((const __m256i *)(from + 32));
        const __m256i v1 = _mm256_loadu_si256((const __m256i *)(from + 1));
        const __m256i w1 = _mm256_loadu_si256((const __m256i *)(from + 33));
        /* Bits 7 to 3 of each byte, as masks of the 64. */
        const Uint64 b7 = glyph_mask64(v0, w0);
        const Uint64 b6 = glyph_mask64(_mm256_slli_epi16(v0, 1), _mm256_slli_epi16(w0, 1));
        const Uint64 b5 = glyph_mask64(_mm256_slli_epi16(v0, 2), _mm256_slli_epi16(w0, 2));
        const Uint64 b4 = glyph_mask64(_mm256_slli_epi16(v0, 3), _mm256_slli_epi16(w0, 3));
        const Uint64 b3 = glyph_mask64(_mm256_slli_epi16(v0, 4), _mm256_slli_epi16(w0, 4));
        const Uint64 continuing = b7 & ~b6, twos = b7 & b6 & ~b5, threes = b7 & b6 & b5 & ~b4;
        /* F0 8x xx xx, an overlong form of a smaller value that the scanner
         * returns as it is without a warning, and characters above U+FFFF
         * where U+FFFD is sized otherwise, have no class by their first two
         * bytes: the steps take them. */
        Uint64 fours = b7 & b6 & b5 & b4 & ~b3;
        const Uint64 bad = b7 & b6 & b5 & b4 & b3;
        const Uint64 leads = ~b7 | twos | threes | fours;
        /* Four characters of three bytes: the block run's, which takes
         * such text faster. */
        if ((leads & 0xFFF) == 0x249 && (threes & 0x249) == 0x249)
            break;
        /* Each lead byte wants its continuation bytes after it and no
         * others: the first byte where that fails, or a byte no sequence
         * has, ends the well-formed run (a sequence reaching past the 64
         * bytes wants bytes beyond them, kept in past). */
        const Uint64 two_up = twos | threes | fours, three_up = threes | fours;
        const Uint64 wanted = two_up << 1 | three_up << 2 | fours << 3;
        const Uint64 past = two_up >> 63 | three_up >> 62 | fours >> 61;
        const Uint64 wrong = (wanted ^ continuing) | bad;
        Uint32 end = wrong ? (Uint32)_tzcnt_u64(wrong) : 64;
        int stops = wrong != 0;
        const Uint64 begun = _bzhi_u64(leads, end);
        if (begun == 0)
            break;
        /* The last sequence begun must end before the run does: it does
         * not when the byte at the run's end is one it wants. */
        if ((end < 64 ? wanted >> end : past) & 1)
            end = 63 - (Uint32)_lzcnt_u64(begun);

        /* The cells each lead byte begins, 0 elsewhere: by the first two
         * bytes, and where those leave it to the third, by the code point. */
        __m256i cv = glyph_pair_classes32(pairs, v0, v1);
        __m256i cw = glyph_pair_classes32(pairs, w0, w1);
        Uint8 cells[64];
        _mm256_storeu_si256((__m256i *)cells, cv);
        _mm256_storeu_si256((__m256i *)(cells + 32), cw);
        const Uint64 within = _bzhi_u64(~0ull, end);
        Uint64 mixed = glyph_mask64(cv, cw) & threes & within;
        if (mixed) {
            do {
                const Uint32 k = (Uint32)_tzcnt_u64(mixed);
                cells[k] = classes[glyph_three_value(from + k)];
                mixed &= mixed - 1;
            } while (mixed);
            cv = _mm256_loadu_si256((const __m256i *)cells);
            cw = _mm256_loadu_si256((const __m256i *)(cells + 32));
        }
        /* A lead of no class (separators, controls, characters sized
         * otherwise) is left to the steps. */
        const Uint64 others =
            glyph_mask64(_mm256_cmpeq_epi8(cv, zero), _mm256_cmpeq_epi8(cw, zero)) & leads & within;
        if (others) {
            end = (Uint32)_tzcnt_u64(others);
            stops = 1;
        }
        if (end == 0)
            break;
        const Uint64 taken = _bzhi_u64(~0ull, end);

        /* Sums of cells up to and with each byte: at most 64, as a signed
         * byte holds. */
        const __m256i sums = glyph_sums32(cv);
        const __m256i first = _mm256_shuffle_epi8(
            _mm256_permutevar8x32_epi32(sums, _mm256_set1_epi32(7)), _mm256_set1_epi8(3));
        const __m256i sums_w = _mm256_add_epi8(glyph_sums32(cw), first);
        Uint8 sum[64];
        _mm256_storeu_si256((__m256i *)sum, sums);
        _mm256_storeu_si256((__m256i *)(sum + 32), sums_w);

        /* The characters that go on as they are, up to the first that ends
         * the steps' line or makes the word wider; that one through the
         * steps; and so on. A room past what the sums reach is held to it. */
        Uint64 pending = leads & taken;
        fours &= taken;
        Sint32 base = 0;
        for (;;) {
            const Sint32 room =
                columns - run->width < run->stream_left ? columns - run->width : run->stream_left;
            const Sint32 reach = base + room < 127 ? base + room : 127;
            const __m256i most = _mm256_set1_epi8((char)reach);
            const Uint64 over =
                glyph_mask64(_mm256_cmpgt_epi8(sums, most), _mm256_cmpgt_epi8(sums_w, most)) &
                pending;
            if (over == 0) {
                const Sint32 rest = sum[end - 1] - base;
                run->width += rest;
                run->stream_left -= rest;
                if (pending)
                    run->placed = at + end;
                glyph_warn_fours(run, bytes, at, fours & pending);
                break;
            }
            const Uint32 k = (Uint32)_tzcnt_u64(over);
            const Uint64 before = _bzhi_u64(pending, k);
            const Sint32 cells_k = cells[k];
            const Sint32 upto = sum[k] - cells_k - base;
            glyph_warn_fours(run, bytes, at, fours & (before | 1ull << k));
            run->width += upto;
            run->stream_left -= upto;
            if (before)
                run->placed = at + k;
            /* The character at k ends where the next lead or the run does. */
            pending &= ~((2ull << k) - 1);
            const Uint32 after = at + (Uint32)_tzcnt_u64(pending | ~taken);
            glyph_take(run, cells_k, after);
            if (run->width > columns && glyph_flush(run, bytes, after) < 0) {
                *scan = after;
                *held = copy;
                return -1;
            }
            base = sum[k];
        }
        at += end;
        if (stops)
            break;
    }
    *scan = at;
    *held = copy;
    return 0;
}
#endif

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
    const Uint32 limit = page->limit;
    Charactron *ctx = page->ctx;
    const Sint32 entry_row = ctx->row, entry_left = ctx->cells_left;
    GlyphRun run;
    run.row = entry_row;
    run.left = entry_left;
    run.last_row = ctx->rows - 1;
    run.columns = ctx->columns;
    run.drawn = page->drawn != 0;
    run.full = 0;
    run.stopped_left = 0;
    run.stopped_placed = run.stopped_end = page->scan;
    run.stopped_mark = 0;
    run.astral_mark = 0;
    glyph_restart(&run, page->scan);
    Uint32 scan = page->scan;
    int result = 0;
#if GLYPH_MIXED_AVX2
    /* With the masks of AVX2 or AVX-512, whose processors have BMI2 too. */
    const int mixed = page->masks->cells;
#endif
    while (limit - scan >= 4) {
        if ((bytes[scan] & 0xF0) == 0xE0) {
#if GLYPH_WIDE_RUNS
            glyph_wide_run(&run, bytes, &scan, limit, classes);
#endif
            if (glyph_block_run(&run, bytes, &scan, limit, classes) < 0) {
                result = -1;
                break;
            }
        }
#if GLYPH_MIXED_AVX2
        /* Begun at a character of two or four bytes: CJK, of three, is the
         * block run's. */
        if (mixed && bytes[scan] >= 0xC0 && (bytes[scan] & 0xF0) != 0xE0 &&
            glyph_mixed_run(&run, bytes, &scan, limit, classes) < 0) {
            result = -1;
            break;
        }
#endif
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
            if (run.astral++ == 0)
                run.astral_mark = utf8_warnings_mark();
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
                if (glyph_separator(&run, bytes, scan, scan + size, (Sint32)cp) < 0) {
                    result = -1;
                    break;
                }
                scan += size;
                continue;
            }
            if (cp != '\t' && cp != '\r')
                break;
            scan += size;
            continue;
        }
        scan += size;
        glyph_take(&run, cells, scan);
        if (run.width > run.columns && glyph_flush(&run, bytes, scan) < 0) {
            result = -1;
            break;
        }
    }
    /* The cursor where the pending word began, or where the page ended. */
    const int step = 2 * ctx->direction + 1;
    if (run.row != entry_row)
        ctx->column = (Sint16)(page->start_column + (run.columns - run.left) * step);
    else
        ctx->column = (Sint16)(ctx->column + (entry_left - run.left) * step);
    ctx->row = (Sint16)run.row;
    ctx->cells_left = (Sint8)run.left;
    page->drawn = run.drawn;
    page->committed = run.committed;
    if (result < 0)
        return -1;
    page->scan = scan;
    page->word_end = scan;
    page->width = run.width;
    if (page->committed != scan)
        page->plain = 0;
    return 0;
}
