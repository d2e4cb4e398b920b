/* The words the direct 2/3 present (present_two_thirds.cpp) weighs a pixel's
 * channels in, its tone, and reads the canvas samples of four 16-bit display
 * pixels from, one kind per header behind one interface:
 *
 *   PresentTone, PresentKey<BYTES>, PresentMemo<BYTES>
 *       a tone; a canvas pixel and its right neighbour as one key; a
 *       horizontal result of two different pixels kept for a display column
 *   PresentToneTables
 *       16-bit canvases: the display bits of each channel level (narrow,
 *       first) and the tones of a pixel's low and high byte
 *   present_tone_tables_set(tables, byte, lo, hi)
 *       the tones of low byte and high byte value byte, from the R, G and B
 *       that SDL's blit gives each
 *   present_tone<BYTES>(tables, pixel), present_lerp<BYTES>(a, b, w),
 *   present_join<BYTES>(tables, tone), present_lerp_join<BYTES>(tables, a, b, w)
 *       a canvas pixel's tone; tones a and b weighed 65536 - w and w; a tone
 *       as a display pixel; the last two at once
 *   PresentFour, present_four(top, bottom, &four), present_four_key(&four, bottom, i),
 *   present_four_flat(&four, keep), present_four_column(memo, column, x, i)
 *       the canvas pixels of four 16-bit display pixels of the 3 to 2 scale,
 *       whether they are one colour, the pair key of each, and its memo
 *   present_groups_ink(pixels, &colours, &wrong), PRESENT_CLASS_TABLE
 *       twelve canvas pixels of a row, the six that each of two fours
 *       samples: which are ink, as bits 0..11, where all are the page's
 *       paper or ink; wrong gains bits where one is neither. Whether the
 *       kind reads them from a table of every pixel value's class.
 *
 * zoomSurface's smoothing, which every kind computes, for display pixel
 * (x, y): the 16.16 step
 *   sx = (int)(65536.0 * (canvas w - 1) / (scaled w - 1)),   sy likewise,
 * gives the position X = min(x * sx, (canvas w << 16) - 1), which samples
 * canvas column c = X >> 16 and c + 1 (c itself on the last column) with the
 * weight f = X & 0xFFFF; Y gives rows r, r + 1 and the weight g. Each 8-bit
 * channel of the 32-bit copy becomes
 *   top    = (a * (65536 - f) + b * f) >> 16      a, b: row r, columns c, c + 1
 *   bottom = likewise from row r + 1
 *   result = (top * (65536 - g) + bottom * g) >> 16,
 * zoomSurface's a + (((b - a) * f) >> 16) written without a negative product.
 * 16-bit canvases: the channels are those SDL's blit gives the canvas pixel in
 * zoomSurface's RGBA layout (R, G, B; the alpha the display drops is left 0),
 * tabulated per low and high byte, and the result goes back through a table
 * per channel of SDL's own 32 -> 16-bit blit. 24- and 32-bit canvases: the
 * channels are the pixel's bytes, which both blits keep as they are.
 *
 * The kind is chosen here, at compile time, by the target's word: on 64-bit
 * targets two 64-bit words to a tone, each multiplication weighing two
 * channels, and four pixels' ink told at once (present_tone64.h); on 32-bit
 * targets, where a 64-bit product takes several instructions, one 32-bit
 * word to a tone, a 32-bit product per channel and a table look-up per
 * pixel's ink (present_tone32.h). LECTOV_PRESENT_TONE32 or
 * LECTOV_PRESENT_TONE64 picks either on any target. Both stand for the same
 * arithmetic: present_paths_test holds the target's own kind equal to
 * zoomSurface, and its variant built with the other macro the other kind. */
#ifndef TEXT_ENGINE_PRESENT_TONE_H
#define TEXT_ENGINE_PRESENT_TONE_H

#include <SDL.h>
#include <stdint.h>
#include <string.h>

/* The steps of one display pixel, inlined into the loop over a row even where
 * a compiler would rather call them; and a function kept apart from the loop
 * that calls it. */
#if defined(__GNUC__)
#define PRESENT_INLINE inline __attribute__((always_inline))
#define PRESENT_APART __attribute__((noinline))
#else
#define PRESENT_INLINE inline
#define PRESENT_APART
#endif

/* The two colours of a page, for present_groups_ink: 16-bit paper and ink
 * pixels, told apart by one bit. A word of pixels xor paper in every lane
 * holds 0 in the lanes of paper and ink ^ paper in those of ink, and nothing
 * else exactly when each lane is paper or ink: it is then probe_factor times
 * its probe bits, the lowest bit of ink ^ paper in each lane, no product
 * reaching the next lane. Where the kind has PRESENT_CLASS_TABLE, classes
 * gives every pixel value its class instead: 0 paper, 1 ink, 0x1000 any
 * other. */
struct PresentColours {
    Uint64 paper_lanes;  /* paper in each 16-bit lane */
    Uint64 probe_lanes;  /* the probe bit in each lane */
    Uint32 probe_shift;  /* the probe bit's place in a lane */
    Uint32 probe_factor; /* (ink ^ paper) >> probe_shift */
    Uint16 *classes;     /* 65,536 entries */
};

/* The ink of two pixels, pair their 4 bytes as one native word, as bits 0
 * and 1, the first pixel lower; wrong gains the bits of either pixel that is
 * neither paper nor ink. */
static inline Uint32 present_pair_ink(Uint32 pair, const PresentColours *colours, Uint64 *wrong) {
    const Uint32 v = pair ^ (Uint32)colours->paper_lanes;
    const Uint32 probe = v & (Uint32)colours->probe_lanes;
    *wrong |= v ^ probe * colours->probe_factor;
    const Uint32 ink = probe >> colours->probe_shift;
    if (SDL_BYTEORDER == SDL_BIG_ENDIAN)
        return (ink >> 16 | ink << 1) & 3;
    return (ink | ink >> 15) & 3;
}

/* The ink of the six pixels from p, three pairs, as bits 0..5. */
static inline Uint32 present_group_ink(const Uint8 *p, const PresentColours *colours,
                                       Uint64 *wrong) {
    Uint32 pairs[3];
    memcpy(pairs, p, sizeof pairs);
    return present_pair_ink(pairs[0], colours, wrong) |
           present_pair_ink(pairs[1], colours, wrong) << 2 |
           present_pair_ink(pairs[2], colours, wrong) << 4;
}

#if defined(LECTOV_PRESENT_TONE32)
#include "text_engine/present_tone32.h"
#elif defined(LECTOV_PRESENT_TONE64)
#include "text_engine/present_tone64.h"
#elif UINTPTR_MAX == 0xFFFFFFFFu
#include "text_engine/present_tone32.h"
#else
#include "text_engine/present_tone64.h"
#endif

#endif
