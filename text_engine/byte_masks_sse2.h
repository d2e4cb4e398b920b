/* The byte masks of byte_masks.h with SSE2, sixteen bytes to a register. */
#ifndef BYTE_MASKS_SSE2_H
#define BYTE_MASKS_SSE2_H

#include <emmintrin.h>

#include <SDL.h>

#include "text_engine/byte_masks_scalar.h"

/* One register's worth, and the count a run reports when no byte in the block ends it. */
#define BYTE_MASKS_RUN_BLOCK_SSE2 16

/* As signed bytes 0x80..0xFF are negative: below any floor, like DEL + 1. */
static inline unsigned byte_masks_inside_sse2(__m128i block, Uint8 floor) {
    /* The floor has to be below 0x80: as a negative signed byte it would let bytes of 0x80 and
       above through. */
    __m128i inside = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8((char)floor)),
                                   _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
    return (unsigned)_mm_movemask_epi8(inside);
}

/* Widened to 64 bits here so that callers can shift it by up to 48; the unsigned mask of
   byte_masks_inside_sse2 needs a cast first. */
static inline Uint64 byte_masks_equal_sse2(__m128i block, char value) {
    return (Uint16)_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(value)));
}

static inline void byte_masks_plain64_sse2(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    Uint64 w = 0, s = 0, l = 0, t = 0;
    for (int i = 0; i < 64; i += 16) {
        __m128i block = _mm_loadu_si128((const __m128i *)(bytes + i));
        w |= (Uint64)byte_masks_inside_sse2(block, ' ') << i;
        s |= byte_masks_equal_sse2(block, ' ') << i;
        l |= byte_masks_equal_sse2(block, '\n') << i;
        /* One comparison finds both: 0x09 | 4 and 0x0D | 4 are 0x0D, while a line feed becomes
           0x0E. */
        t |= byte_masks_equal_sse2(_mm_or_si128(block, _mm_set1_epi8(4)), '\r') << i;
    }
    masks[BYTE_MASKS_WORDS] = w;
    masks[BYTE_MASKS_SPACES] = s;
    masks[BYTE_MASKS_LINE_FEEDS] = l;
    masks[BYTE_MASKS_TABS_RETURNS] = t;
}

static inline Uint64 byte_masks_high64_sse2(const Uint8 *bytes) {
    Uint64 high = 0;
    /* movemask collects the top bit of each byte, which is the very bit asked for, so no
       comparison is needed. */
    for (int i = 0; i < 64; i += 16)
        high |= (Uint64)(Uint16)_mm_movemask_epi8(_mm_loadu_si128((const __m128i *)(bytes + i)))
                << i;
    return high;
}

static inline Uint32 byte_masks_run_sse2(const Uint8 *bytes, Uint8 floor) {
    unsigned inside = byte_masks_inside_sse2(_mm_loadu_si128((const __m128i *)bytes), floor);
    /* The lowest clear bit is the first byte outside: a mask of 0x0007 gives a run of 3. */
    return inside == 0xFFFF ? BYTE_MASKS_RUN_BLOCK_SSE2 : (Uint32)__builtin_ctz(~inside);
}

/* Whole characters of three bytes: the bytes of the form in each register,
 * and the first one off it only when there is one. */
static inline __m128i byte_masks_threes16_sse2(const Uint8 *bytes, int k) {
    /* Sixteen is no multiple of three, so register 1 starts at the second byte of a character; the
       tables are read at the same offset to stay in step. */
    __m128i block = _mm_loadu_si128((const __m128i *)(bytes + 16 * k));
    __m128i mask = _mm_loadu_si128((const __m128i *)(BYTE_MASKS_THREES_MASK + 16 * k));
    __m128i want = _mm_loadu_si128((const __m128i *)(BYTE_MASKS_THREES_WANT + 16 * k));
    return _mm_cmpeq_epi8(_mm_and_si128(block, mask), want);
}
static inline Uint32 byte_masks_threes48_sse2(const Uint8 *bytes) {
    __m128i fits0 = byte_masks_threes16_sse2(bytes, 0);
    __m128i fits1 = byte_masks_threes16_sse2(bytes, 1);
    __m128i fits2 = byte_masks_threes16_sse2(bytes, 2);
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(fits0, fits1), fits2)) == 0xFFFF)
        return 16;
    /* Bits 48 to 63 are always set after the inversion, so ctz never gets zero. A first misfit at
       byte 7 gives 7 / 3 = 2 whole characters. */
    Uint64 off = ~((Uint64)(Uint16)_mm_movemask_epi8(fits0) |
                   (Uint64)(Uint16)_mm_movemask_epi8(fits1) << 16 |
                   (Uint64)(Uint16)_mm_movemask_epi8(fits2) << 32);
    return (Uint32)__builtin_ctzll(off) / 3;
}

#endif
