/* Plain-text masks: the portable masks of utf8_runs.h, and on x86-64 the
 * same in four unrolled steps of SSE2, by AVX2 or by AVX-512BW. These take
 * the same three sorts as the portable masks:
 * printable ASCII and the space are the bytes that, plus one, are signed and
 * above 0x20 (0x20..0x7E become 0x21..0x7F); words are those less spaces. */
#include "text_engine/plain_masks.h"

#include "platform/cpu.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/vector_kinds.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Turns each block of 64 bytes into 64-bit masks, bit i for byte i, with one row of masks for each
// sort of byte. Each variant fills the rows and returns the bits of all blocks that fell outside
// the sorts, ORed together, so 0 tells the caller that the whole stretch was plain.
// plain_masks_chosen picks a variant at its first call and keeps it in plain_masks_current, which
// plain_masks_choose replaces.
#define PLAIN_MASKS_X86 1
#endif

static Uint64 plain_masks_portable(const Uint8 *bytes, Uint32 blocks, Uint64 *const rows[],
                                   int sorts) {
    Uint64 others = 0;
    for (Uint32 k = 0; k < blocks; k++) {
        // Has room for all the sorts whatever was asked for; only the first sorts of them are
        // copied to rows.
        Uint64 masks[BYTE_MASKS_SORTS];
        utf8_plain_masks64(bytes + 64 * k, masks);
        for (int sort = 0; sort < sorts; sort++)
            rows[sort][k] = masks[sort];
        // With two sorts a line feed counts as outside, with more it does not. Tabs and carriage
        // returns count as outside either way, even though they have a row of their own.
        others |= ~(masks[BYTE_MASKS_WORDS] | masks[BYTE_MASKS_SPACES] |
                    (sorts > 2 ? masks[BYTE_MASKS_LINE_FEEDS] : 0));
    }
    return others;
}

#if PLAIN_MASKS_X86
/* The tabs and carriage returns are looked for only in a block that holds
 * bytes other than printable ASCII and line feeds: most blocks of most books
 * have none. */

static inline Uint64 plain_masks_equal16(__m128i block, char value) {
    return (Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(value)));
}

/* The bits of the 16 bytes at bytes, at bit shift of each mask: 0x20..0x7E
 * into *shown, then the spaces, and unless only two sorts are asked for, the
 * line feeds. */
static inline void plain_masks16(const Uint8 *bytes, int shift, int sorts, Uint64 *shown,
                                 Uint64 *spaces, Uint64 *line_feeds) {
    __m128i block = _mm_loadu_si128((const __m128i *)bytes);
    // The edges under the signed comparison: 0x1F becomes 0x20 and fails, 0x7E becomes 0x7F and
    // passes, 0x7F wraps to 0x80, which is negative, and fails. Bytes 0x80 to 0xFE stay negative
    // and 0xFF becomes 0, so none of UTF-8's multibyte sequences pass.
    __m128i up = _mm_add_epi8(block, _mm_set1_epi8(1));
    *shown |= (Uint64)(Uint32)_mm_movemask_epi8(_mm_cmpgt_epi8(up, _mm_set1_epi8(' '))) << shift;
    *spaces |= plain_masks_equal16(block, ' ') << shift;
    if (sorts > 2)
        *line_feeds |= plain_masks_equal16(block, '\n') << shift;
}

static inline Uint64 plain_masks_tabs_returns16(const Uint8 *bytes) {
    Uint64 bits = 0;
    for (int i = 0; i < 64; i += 16) {
        __m128i block =
            _mm_or_si128(_mm_loadu_si128((const __m128i *)(bytes + i)), _mm_set1_epi8(4));
        // Setting bit 2 turns a tab, 0x09, into 0x0D and leaves a carriage return at 0x0D; no
        // other byte gives that value, so one comparison finds both. The offset i is also the
        // place of these 16 bits in the mask.
        bits |= plain_masks_equal16(block, '\r') << i;
    }
    return bits;
}

/* Inlined into its two callers with sorts a constant. */
static inline __attribute__((always_inline)) Uint64
plain_masks_sse2_sorts(const Uint8 *bytes, Uint32 blocks, Uint64 *const rows[], const int sorts) {
    Uint64 *const words = rows[BYTE_MASKS_WORDS], *const space_row = rows[BYTE_MASKS_SPACES];
    // The third and fourth rows are read only for more than two sorts, so a caller that asks for
    // two may pass just two rows.
    Uint64 *const feed_row = sorts > 2 ? rows[BYTE_MASKS_LINE_FEEDS] : NULL;
    Uint64 *const tab_row = sorts > 2 ? rows[BYTE_MASKS_TABS_RETURNS] : NULL;
    Uint64 others = 0;
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        // Must start at 0 for each block, because the helpers OR their bits in.
        Uint64 shown = 0, spaces = 0, line_feeds = 0;
        plain_masks16(bytes, 0, sorts, &shown, &spaces, &line_feeds);
        plain_masks16(bytes + 16, 16, sorts, &shown, &spaces, &line_feeds);
        plain_masks16(bytes + 32, 32, sorts, &shown, &spaces, &line_feeds);
        plain_masks16(bytes + 48, 48, sorts, &shown, &spaces, &line_feeds);
        // shown includes the spaces, since 0x20 plus one is above 0x20, so they are taken out
        // here.
        words[k] = shown & ~spaces;
        space_row[k] = spaces;
        /* line_feeds stays 0 for two sorts. */
        Uint64 outside = ~(shown | line_feeds);
        others |= outside;
        if (sorts > 2)
            feed_row[k] = line_feeds;
        // Where outside is 0 there can be no tab or carriage return, but the 0 must still be
        // stored: the row is not cleared beforehand.
        if (sorts > 2)
            tab_row[k] = outside ? plain_masks_tabs_returns16(bytes) : 0;
    }
    return others;
}

static Uint64 plain_masks_sse2(const Uint8 *bytes, Uint32 blocks, Uint64 *const rows[], int sorts) {
    // Any count above two is treated as BYTE_MASKS_SORTS, so both further rows are written.
    if (sorts > 2)
        return plain_masks_sse2_sorts(bytes, blocks, rows, BYTE_MASKS_SORTS);
    return plain_masks_sse2_sorts(bytes, blocks, rows, 2);
}

// The target attribute allows AVX2 instructions in this function alone, so the rest of the file
// still runs on processors without them. Such functions may be reached only after cpu_has_avx2 has
// said yes.
__attribute__((target("avx2"))) static inline Uint64 plain_masks_equal32(__m256i block,
                                                                         char value) {
    // The cast to Uint32 matters: with byte 31 matching, the int result is negative, and widening
    // it directly to 64 bits would set the upper 32 bits too.
    return (Uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(value)));
}

/* The bits of the 32 bytes at bytes, as plain_masks16. */
__attribute__((target("avx2"))) static inline void plain_masks32(const Uint8 *bytes, int shift,
                                                                 int sorts, Uint64 *shown,
                                                                 Uint64 *spaces,
                                                                 Uint64 *line_feeds) {
    __m256i block = _mm256_loadu_si256((const __m256i *)bytes);
    __m256i up = _mm256_add_epi8(block, _mm256_set1_epi8(1));
    *shown |= (Uint64)(Uint32)_mm256_movemask_epi8(_mm256_cmpgt_epi8(up, _mm256_set1_epi8(' ')))
              << shift;
    *spaces |= plain_masks_equal32(block, ' ') << shift;
    if (sorts > 2)
        *line_feeds |= plain_masks_equal32(block, '\n') << shift;
}

__attribute__((target("avx2"))) static inline Uint64
plain_masks_tabs_returns32(const Uint8 *bytes) {
    const __m256i four = _mm256_set1_epi8(4);
    __m256i low = _mm256_or_si256(_mm256_loadu_si256((const __m256i *)bytes), four);
    __m256i high = _mm256_or_si256(_mm256_loadu_si256((const __m256i *)(bytes + 32)), four);
    // The second 32 bytes take the upper half of the mask.
    return plain_masks_equal32(low, '\r') | plain_masks_equal32(high, '\r') << 32;
}

// Carries the same target as its caller, without which the compiler could not inline it there.
__attribute__((target("avx2"))) static inline __attribute__((always_inline)) Uint64
plain_masks_avx2_sorts(const Uint8 *bytes, Uint32 blocks, Uint64 *const rows[], const int sorts) {
    Uint64 *const words = rows[BYTE_MASKS_WORDS], *const space_row = rows[BYTE_MASKS_SPACES];
    Uint64 *const feed_row = sorts > 2 ? rows[BYTE_MASKS_LINE_FEEDS] : NULL;
    Uint64 *const tab_row = sorts > 2 ? rows[BYTE_MASKS_TABS_RETURNS] : NULL;
    Uint64 others = 0;
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        Uint64 shown = 0, spaces = 0, line_feeds = 0;
        plain_masks32(bytes, 0, sorts, &shown, &spaces, &line_feeds);
        plain_masks32(bytes + 32, 32, sorts, &shown, &spaces, &line_feeds);
        words[k] = shown & ~spaces;
        space_row[k] = spaces;
        /* line_feeds stays 0 for two sorts. */
        Uint64 outside = ~(shown | line_feeds);
        others |= outside;
        if (sorts > 2)
            feed_row[k] = line_feeds;
        if (sorts > 2)
            tab_row[k] = outside ? plain_masks_tabs_returns32(bytes) : 0;
    }
    return others;
}

__attribute__((target("avx2"))) static Uint64 plain_masks_avx2(const Uint8 *bytes, Uint32 blocks,
                                                               Uint64 *const rows[], int sorts) {
    if (sorts > 2)
        return plain_masks_avx2_sorts(bytes, blocks, rows, BYTE_MASKS_SORTS);
    return plain_masks_avx2_sorts(bytes, blocks, rows, 2);
}

// Comparisons here give a 64-bit mask directly, so a block is one load with nothing to piece
// together.
__attribute__((target("avx512bw"))) static Uint64
plain_masks_avx512(const Uint8 *bytes, Uint32 blocks, Uint64 *const rows[], int sorts) {
    Uint64 others = 0;
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        __m512i block = _mm512_loadu_si512((const void *)bytes);
        __m512i up = _mm512_add_epi8(block, _mm512_set1_epi8(1));
        Uint64 shown = _mm512_cmpgt_epi8_mask(up, _mm512_set1_epi8(' '));
        Uint64 s = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(' '));
        rows[BYTE_MASKS_WORDS][k] = shown & ~s;
        rows[BYTE_MASKS_SPACES][k] = s;
        if (sorts <= 2) {
            // With two sorts a line feed is not in shown, so it is reported as outside, as in the
            // other variants.
            others |= ~shown;
            continue;
        }
        Uint64 line_feeds = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\n'));
        rows[BYTE_MASKS_LINE_FEEDS][k] = line_feeds;
        // Looked for in every block, without first testing for bytes outside the other sorts; a
        // block with none simply stores 0.
        rows[BYTE_MASKS_TABS_RETURNS][k] = _mm512_cmpeq_epi8_mask(
            _mm512_or_si512(block, _mm512_set1_epi8(4)), _mm512_set1_epi8('\r'));
        others |= ~(shown | line_feeds);
    }
    return others;
}
#endif

// Returns null for a variant that this build does not contain or this processor cannot run, so a
// caller must test the result before using it.
PlainMasks64 plain_masks_variant(int which) {
    switch (which) {
    case PLAIN_MASKS_PORTABLE:
        return plain_masks_portable;
#if PLAIN_MASKS_X86
    // SSE2 is part of x86-64 itself and needs no check of the processor.
    case PLAIN_MASKS_SSE2:
        return plain_masks_sse2;
    case PLAIN_MASKS_AVX2:
        return cpu_has_avx2() ? plain_masks_avx2 : NULL;
    case PLAIN_MASKS_AVX512:
        return cpu_has_avx512bw() ? plain_masks_avx512 : NULL;
#endif
    default:
        return NULL;
    }
}

// The inverse of plain_masks_variant, found by comparing function addresses; a null or unknown
// function gives -1.
int plain_masks_which(PlainMasks64 masks) {
    if (masks == plain_masks_portable)
        return PLAIN_MASKS_PORTABLE;
#if PLAIN_MASKS_X86
    if (masks == plain_masks_sse2)
        return PLAIN_MASKS_SSE2;
    if (masks == plain_masks_avx2)
        return PLAIN_MASKS_AVX2;
    if (masks == plain_masks_avx512)
        return PLAIN_MASKS_AVX512;
#endif
    return -1;
}

// Null until the first choice is made.
static PlainMasks64 plain_masks_current;

/* The variants number as the kinds of vectors do. */
static_assert((int)PLAIN_MASKS_SSE2 == (int)VECTORS_128 &&
                  (int)PLAIN_MASKS_AVX2 == (int)VECTORS_256 &&
                  (int)PLAIN_MASKS_AVX512 == (int)VECTORS_512,
              "one number for a variant and its kind of vectors");
PlainMasks64 plain_masks_chosen(void) {
    // Counts down from the number vectors_allowed gives until a variant is available: if AVX2 is
    // allowed but the processor lacks it, that variant is null and the next lower number is tried.
    if (plain_masks_current == NULL)
        for (int which = vectors_allowed(); which >= 0 && !plain_masks_current; which--)
            plain_masks_current = plain_masks_variant(which);
    return plain_masks_current;
}

// Passing null makes the next plain_masks_chosen pick afresh. A pointer fetched earlier keeps
// calling the old variant.
void plain_masks_choose(PlainMasks64 masks) {
    plain_masks_current = masks;
}
