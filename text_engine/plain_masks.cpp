/* Plain-text masks: the portable masks of utf8_runs.h, and on x86-64 the
 * same in four unrolled steps of SSE2, by AVX2 or by AVX-512BW. These take
 * the same three sorts as the portable masks:
 * printable ASCII and the space are the bytes that, plus one, are signed and
 * above 0x20 (0x20..0x7E become 0x21..0x7F); words are those less spaces. */
#include "text_engine/plain_masks.h"

#include "text_engine/utf8_runs.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PLAIN_MASKS_X86 1
#endif

static void plain_masks_portable(const Uint8 *bytes, Uint32 blocks, Uint64 *words, Uint64 *spaces,
                                 Uint64 *line_feeds) {
    for (Uint32 k = 0; k < blocks; k++)
        utf8_plain_masks64(bytes + 64 * k, &words[k], &spaces[k], &line_feeds[k]);
}

#if PLAIN_MASKS_X86
/* Bits of the 16 bytes at bytes: 0x20..0x7E in *shown, spaces, line feeds. */
static inline void plain_masks16(const Uint8 *bytes, Uint32 *shown, Uint32 *spaces,
                                 Uint32 *line_feeds) {
    __m128i block = _mm_loadu_si128((const __m128i *)bytes);
    __m128i up = _mm_add_epi8(block, _mm_set1_epi8(1));
    *shown = (Uint32)_mm_movemask_epi8(_mm_cmpgt_epi8(up, _mm_set1_epi8(' ')));
    *spaces = (Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
    *line_feeds = (Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
}

static void plain_masks_sse2(const Uint8 *bytes, Uint32 blocks, Uint64 *words, Uint64 *spaces,
                             Uint64 *line_feeds) {
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        Uint32 w0, s0, l0, w1, s1, l1, w2, s2, l2, w3, s3, l3;
        plain_masks16(bytes, &w0, &s0, &l0);
        plain_masks16(bytes + 16, &w1, &s1, &l1);
        plain_masks16(bytes + 32, &w2, &s2, &l2);
        plain_masks16(bytes + 48, &w3, &s3, &l3);
        Uint64 shown = (Uint64)(w0 | w1 << 16) | (Uint64)(w2 | w3 << 16) << 32;
        spaces[k] = (Uint64)(s0 | s1 << 16) | (Uint64)(s2 | s3 << 16) << 32;
        line_feeds[k] = (Uint64)(l0 | l1 << 16) | (Uint64)(l2 | l3 << 16) << 32;
        words[k] = shown & ~spaces[k];
    }
}

/* Bits of the 32 bytes at bytes, as plain_masks16. */
__attribute__((target("avx2"))) static inline void
plain_masks32(const Uint8 *bytes, Uint64 *shown, Uint64 *spaces, Uint64 *line_feeds) {
    __m256i block = _mm256_loadu_si256((const __m256i *)bytes);
    __m256i up = _mm256_add_epi8(block, _mm256_set1_epi8(1));
    *shown = (Uint32)_mm256_movemask_epi8(_mm256_cmpgt_epi8(up, _mm256_set1_epi8(' ')));
    *spaces = (Uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(' ')));
    *line_feeds = (Uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n')));
}

__attribute__((target("avx2"))) static void plain_masks_avx2(const Uint8 *bytes, Uint32 blocks,
                                                             Uint64 *words, Uint64 *spaces,
                                                             Uint64 *line_feeds) {
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        Uint64 w0, s0, l0, w1, s1, l1;
        plain_masks32(bytes, &w0, &s0, &l0);
        plain_masks32(bytes + 32, &w1, &s1, &l1);
        spaces[k] = s0 | s1 << 32;
        line_feeds[k] = l0 | l1 << 32;
        words[k] = (w0 | w1 << 32) & ~spaces[k];
    }
}

__attribute__((target("avx512bw"))) static void plain_masks_avx512(const Uint8 *bytes,
                                                                   Uint32 blocks, Uint64 *words,
                                                                   Uint64 *spaces,
                                                                   Uint64 *line_feeds) {
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        __m512i block = _mm512_loadu_si512((const void *)bytes);
        __m512i up = _mm512_add_epi8(block, _mm512_set1_epi8(1));
        Uint64 shown = _mm512_cmpgt_epi8_mask(up, _mm512_set1_epi8(' '));
        Uint64 s = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(' '));
        words[k] = shown & ~s;
        spaces[k] = s;
        line_feeds[k] = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\n'));
    }
}
#endif

PlainMasks64 plain_masks_variant(int which) {
#if PLAIN_MASKS_X86
    __builtin_cpu_init();
#endif
    switch (which) {
    case PLAIN_MASKS_PORTABLE:
        return plain_masks_portable;
#if PLAIN_MASKS_X86
    case PLAIN_MASKS_SSE2:
        return plain_masks_sse2;
    case PLAIN_MASKS_AVX2:
        return __builtin_cpu_supports("avx2") ? plain_masks_avx2 : NULL;
    case PLAIN_MASKS_AVX512:
        return __builtin_cpu_supports("avx512bw") ? plain_masks_avx512 : NULL;
#endif
    default:
        return NULL;
    }
}

static PlainMasks64 plain_masks_current;

PlainMasks64 plain_masks_chosen(void) {
    if (plain_masks_current == NULL)
        for (int which = PLAIN_MASKS_VARIANTS - 1; which >= 0 && !plain_masks_current; which--)
            plain_masks_current = plain_masks_variant(which);
    return plain_masks_current;
}

void plain_masks_choose(PlainMasks64 masks) {
    plain_masks_current = masks;
}
