/* The byte masks of byte_masks.h with SSE2, sixteen bytes to a register. */
#ifndef BYTE_MASKS_SSE2_H
#define BYTE_MASKS_SSE2_H

#include <emmintrin.h>

#include <SDL.h>

#define BYTE_MASKS_RUN_BLOCK_SSE2 16

/* As signed bytes 0x80..0xFF are negative: below any floor, like DEL + 1. */
static inline unsigned byte_masks_inside_sse2(__m128i block, Uint8 floor) {
    __m128i inside = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8((char)floor)),
                                   _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
    return (unsigned)_mm_movemask_epi8(inside);
}

static inline void byte_masks_plain64_sse2(const Uint8 *bytes, Uint64 *words, Uint64 *spaces,
                                           Uint64 *line_feeds) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i lf = _mm_set1_epi8('\n');
    Uint64 w = 0, s = 0, l = 0;
    for (int i = 0; i < 64; i += 16) {
        __m128i block = _mm_loadu_si128((const __m128i *)(bytes + i));
        w |= (Uint64)byte_masks_inside_sse2(block, ' ') << i;
        s |= (Uint64)(Uint16)_mm_movemask_epi8(_mm_cmpeq_epi8(block, space)) << i;
        l |= (Uint64)(Uint16)_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)) << i;
    }
    *words = w;
    *spaces = s;
    *line_feeds = l;
}

static inline Uint32 byte_masks_run_sse2(const Uint8 *bytes, Uint8 floor) {
    unsigned inside = byte_masks_inside_sse2(_mm_loadu_si128((const __m128i *)bytes), floor);
    return inside == 0xFFFF ? BYTE_MASKS_RUN_BLOCK_SSE2 : (Uint32)__builtin_ctz(~inside);
}

#endif
