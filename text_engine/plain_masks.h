/* The plain-text masks of utf8_plain_masks64, for the layout's whole lines:
 * on x86 the 64 bytes are sorted in four unrolled steps of 16, with printable
 * ASCII and the space found by one signed compare; elsewhere the portable
 * masks are used as they stand. fast_paths_test holds both equal. */
#ifndef PLAIN_MASKS_H
#define PLAIN_MASKS_H

#include "text_engine/utf8_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>

/* Bits of the 16 bytes at bytes: 0x20..0x7E in *shown, spaces, line feeds. */
static inline void plain_masks16(const Uint8 *bytes, Uint32 *shown, Uint32 *spaces,
                                 Uint32 *line_feeds) {
    __m128i block = _mm_loadu_si128((const __m128i *)bytes);
    /* Plus one, 0x20..0x7E become 0x21..0x7F, the only signed bytes above 0x20. */
    __m128i up = _mm_add_epi8(block, _mm_set1_epi8(1));
    *shown = (Uint32)_mm_movemask_epi8(_mm_cmpgt_epi8(up, _mm_set1_epi8(0x20)));
    *spaces = (Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
    *line_feeds = (Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
}
#endif

static inline void plain_masks64(const Uint8 *bytes, Uint64 *words, Uint64 *spaces,
                                 Uint64 *line_feeds) {
#if defined(__SSE2__)
    Uint32 w0, s0, l0, w1, s1, l1, w2, s2, l2, w3, s3, l3;
    plain_masks16(bytes, &w0, &s0, &l0);
    plain_masks16(bytes + 16, &w1, &s1, &l1);
    plain_masks16(bytes + 32, &w2, &s2, &l2);
    plain_masks16(bytes + 48, &w3, &s3, &l3);
    Uint64 shown = (Uint64)(w0 | w1 << 16) | (Uint64)(w2 | w3 << 16) << 32;
    *spaces = (Uint64)(s0 | s1 << 16) | (Uint64)(s2 | s3 << 16) << 32;
    *line_feeds = (Uint64)(l0 | l1 << 16) | (Uint64)(l2 | l3 << 16) << 32;
    *words = shown & ~*spaces;
#else
    utf8_plain_masks64(bytes, words, spaces, line_feeds);
#endif
}

#endif
