/* The 2/3 scale of the canvas computed straight into the display: the frame
 * of present_zoom_surface (zoomSurface with smoothing, then SDL's blit of the
 * 32-bit copy onto the display) without the 16 -> 32-bit copy of the canvas,
 * the scaled surface and the 32 -> 16-bit blit back. It stands for all three
 * steps; tests/text_engine/present_paths_test.cpp holds it equal to them.
 *
 * zoomSurface's smoothing, for display pixel (x, y): the 16.16 step
 *   sx = (int)(65536.0 * (canvas w - 1) / (scaled w - 1)),   sy likewise,
 * gives the position X = min(x * sx, (canvas w << 16) - 1), which samples
 * canvas column c = X >> 16 and c + 1 (c itself on the last column) with the
 * weight f = X & 0xFFFF; Y gives rows r, r + 1 and the weight g. Each 8-bit
 * channel of the 32-bit copy becomes
 *   top    = (a * (65536 - f) + b * f) >> 16      a, b: row r, columns c, c + 1
 *   bottom = likewise from row r + 1
 *   result = (top * (65536 - g) + bottom * g) >> 16,
 * zoomSurface's a + (((b - a) * f) >> 16) written without a negative product.
 *
 * A pixel's channels while they are weighed are its tone. On 64-bit targets
 * a tone is two 64-bit words, channels 0 and 2 in one and 1 and 3 in the
 * other, so that one multiplication weighs two channels whose products
 * (below 2^24) stay apart:
 *   bits 63..56 55..32    31..24 23..0
 *        0      chan 2|3  0      chan 0|1
 * On 32-bit targets, where a 64-bit product takes several instructions, a
 * tone is one word and each channel is weighed by a 32-bit product of its
 * own: for 24- and 32-bit canvases the word's bytes, channel 0 lowest; for
 * 16-bit ones three 10-bit fields, each channel plus 256 times its number,
 * which is where its display bits lie in the one table of all three:
 *   bits 31..30 29..20      19..10      9..0
 *        0      chan 2+512  chan 1+256  chan 0
 * 16-bit canvases: the channels are those SDL's blit gives the canvas pixel
 * in zoomSurface's RGBA layout (R, G, B; the alpha the display drops is left
 * 0), tabulated per low and high byte, and the result goes back through a
 * table per channel of SDL's own 32 -> 16-bit blit. 24- and 32-bit canvases:
 * the channels are the pixel's bytes, which both blits keep as they are.
 *
 * Shortcuts that give the same pixels for any canvas: samples of one colour
 * weigh to that colour; the horizontal result of two different pixels is
 * kept per display column for each order of the two (ink then paper, paper
 * then ink); the result between two flat pairs is kept for the row. */
#include <SDL.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <type_traits>

#include "text_engine/present_two_thirds.h"

/* LECTOV_PRESENT_TONE32 or LECTOV_PRESENT_TONE64 builds either kind of tone
 * on any target, so that the tests compare both with zoomSurface. */
#if defined(LECTOV_PRESENT_TONE32)
#define PRESENT_TONE32 1
#elif defined(LECTOV_PRESENT_TONE64)
#define PRESENT_TONE32 0
#else
#define PRESENT_TONE32 (UINTPTR_MAX == 0xFFFFFFFFu)
#endif

#if PRESENT_TONE32
typedef Uint32 PresentTone;
#else
struct PresentTone {
    Uint64 even, odd;
};
static const Uint64 PRESENT_FIELDS = 0x000000FF000000FFull;
#endif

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

#if SDL_BYTEORDER == SDL_LIL_ENDIAN
static const Uint32 ZOOM_RMASK = 0x000000FF, ZOOM_GMASK = 0x0000FF00, ZOOM_BMASK = 0x00FF0000,
                    ZOOM_AMASK = 0xFF000000;
#else
static const Uint32 ZOOM_RMASK = 0xFF000000, ZOOM_GMASK = 0x00FF0000, ZOOM_BMASK = 0x0000FF00,
                    ZOOM_AMASK = 0x000000FF;
#endif

/* A canvas pixel and its right neighbour as one key (see present_pair): in
 * 64 bits, or for 16-bit pixels on 32-bit targets in 32. */
template <int BYTES>
using PresentKey = typename std::conditional<BYTES == 2 && PRESENT_TONE32, Uint32, Uint64>::type;

/* A horizontal result of two different pixels at one display column, and
 * that result as a display pixel for when the row below is the same. */
template <int BYTES> struct PresentMemo {
    PresentKey<BYTES> key;
    Uint32 pixel;
    PresentTone tone;
#if PRESENT_TONE32
    Uint32 spare; /* 16 bytes for 16-bit pixels: the index shifted, not multiplied */
#endif
};

/* Within one display row: the display pixel between a flat pair above and
 * another below. */
template <int BYTES> struct PresentStep {
    PresentKey<BYTES> top, bottom;
    Uint32 pixel;
};

struct PresentPlan {
    /* 16-bit canvases: the display pixel bits of value v of channel k (R, G,
     * B) at 256 k + v. First, so that a look-up adds no offset to the index. */
    Uint32 narrow[3 * 256];

    /* What the plan was made for. */
    const SDL_Surface *display;
    int display_w, display_h, display_pitch;
    Uint32 display_flags;
    SDL_Rect clip;
    Uint8 bits;
    Uint32 masks[4];
    int covered;

    int bytes;          /* per pixel, canvas and display */
    Uint64 keep;        /* the bits of a flat colour the conversions keep, 4 times */
    int x0, x1, y0, y1; /* the display pixels drawn */
    int pair_end;       /* from here on every column samples the last canvas column */
    /* Per display column, the byte offset of canvas column c in a row and the
     * weight of c + 1; per display row, the canvas rows r and r + 1. */
    Uint32 *at;
    Uint32 *weight_x;
    Uint16 *row, *row1;
    Uint32 *weight_y;
    /* 16-bit: whether every 4 display columns from x0 up to pair_end sample
     * canvas columns c, c + 1 | c + 1, c + 2 | c + 3, c + 4 | c + 4, c + 5,
     * as the 3 to 2 scale does, so that present_four may read them. */
    int chunked;

    /* Two PresentMemo<bytes> per display column, one for each order of the
     * two pixels, so that the pairs of ink and paper both stay. */
    void *memo;

    /* 16-bit canvases: the tones of a pixel's low and high byte, which add up
     * to the pixel's. */
#if PRESENT_TONE32
    Uint32 tone_lo[256], tone_hi[256];
#else
    Uint64 even_lo[256], even_hi[256], odd_lo[256], odd_hi[256];
#endif
};

void present_plan_free(PresentPlan *plan) {
    if (!plan)
        return;
    free(plan->at);
    free(plan->weight_x);
    free(plan->row);
    free(plan->row1);
    free(plan->weight_y);
    free(plan->memo);
    free(plan);
}

/* ---- The pixels, by bytes per pixel ---- */

template <int BYTES> static inline Uint32 present_pixel(const Uint8 *p) {
    if (BYTES == 2) {
        Uint16 v;
        memcpy(&v, p, 2);
        return v;
    }
    if (BYTES == 3)
        return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16;
    Uint32 v;
    memcpy(&v, p, 4);
    return v;
}

template <int BYTES> static inline void present_put(Uint8 *p, Uint32 pixel) {
    if (BYTES == 2) {
        Uint16 v = (Uint16)pixel;
        memcpy(p, &v, 2);
    } else if (BYTES == 3) {
        p[0] = (Uint8)pixel;
        p[1] = (Uint8)(pixel >> 8);
        p[2] = (Uint8)(pixel >> 16);
    } else {
        memcpy(p, &pixel, 4);
    }
}

/* A pixel and its right neighbour as one key: the 2 or 4 bytes of each as
 * one native load of both, or for 3 bytes the first in bits 0..23 and the
 * second above. */
template <int BYTES> static inline PresentKey<BYTES> present_pair(const Uint8 *p) {
    if (BYTES == 2) {
        Uint32 v;
        memcpy(&v, p, 4);
        return v;
    }
    if (BYTES == 3)
        return present_pixel<3>(p) | (Uint64)present_pixel<3>(p + 3) << 24;
    Uint64 v;
    memcpy(&v, p, 8);
    return (PresentKey<BYTES>)v;
}

template <int BYTES> static inline int present_pair_shift() {
    return BYTES == 3 ? 24 : BYTES * 8;
}

/* The key's halves swapped: for 16-bit pairs one rotation, which compares
 * with the key both for a flat pair and for the order of the two. */
static inline Uint32 present_swapped(Uint32 pair) {
    return pair << 16 | pair >> 16;
}

/* The first and the second pixel of a pair key. */
template <int BYTES> static inline Uint32 present_pair_pixel(PresentKey<BYTES> pair, int second) {
    const int shift = present_pair_shift<BYTES>();
    const int high = BYTES != 3 && SDL_BYTEORDER == SDL_BIG_ENDIAN ? !second : second;
    return (Uint32)((high ? (Uint64)pair >> shift : pair) & ((1ull << shift) - 1));
}

template <int BYTES> static inline int present_pair_flat(PresentKey<BYTES> pair) {
    if (BYTES == 2 && PRESENT_TONE32)
        return pair == present_swapped((Uint32)pair);
    const int shift = present_pair_shift<BYTES>();
    return ((Uint64)pair >> shift) == (pair & ((1ull << shift) - 1));
}

/* 0 or 1, different for the two orders of two different pixels. */
template <int BYTES> static inline int present_pair_order(PresentKey<BYTES> pair) {
    if (BYTES == 2 && PRESENT_TONE32)
        return pair > present_swapped((Uint32)pair);
    const int shift = present_pair_shift<BYTES>();
    return ((Uint64)pair >> shift) > (pair & ((1ull << shift) - 1));
}

/* ---- Tones ---- */

#if PRESENT_TONE32

template <int BYTES> static inline PresentTone present_tone(const PresentPlan *plan, Uint32 pixel) {
    if (BYTES == 2)
        return plan->tone_lo[pixel & 0xFF] + plan->tone_hi[pixel >> 8];
    return pixel;
}

/* The channels a tone of this canvas has: R, G and B for 16 bits. */
template <int BYTES> static inline int present_tone_channels() {
    return BYTES == 2 ? 3 : BYTES;
}

/* The bits of a channel in a tone: 16-bit tones hold channel k plus 256 k in
 * 10 bits, the index of its display bits in plan->narrow, which a weighing
 * keeps, as 256 k * 65536 is a whole multiple of 65536. */
template <int BYTES> static inline int present_tone_field() {
    return BYTES == 2 ? 10 : 8;
}

/* Field k of a tone; above the last field the tone's bits are 0. */
template <int BYTES> static inline Uint32 present_tone_channel(PresentTone tone, int k) {
    const int field = present_tone_field<BYTES>();
    tone >>= field * k;
    return k == present_tone_channels<BYTES>() - 1 ? tone : tone & ((1u << field) - 1);
}

/* Field k of tones a and b weighed (65536 - w) and w. */
template <int BYTES>
static inline Uint32 present_weigh(PresentTone a, PresentTone b, int k, Uint32 w) {
    return (present_tone_channel<BYTES>(a, k) * (65536 - w) +
            present_tone_channel<BYTES>(b, k) * w) >>
           16;
}

template <int BYTES>
static inline PresentTone present_lerp(PresentTone a, PresentTone b, Uint32 w) {
    PresentTone tone = 0;
    for (int k = 0; k < present_tone_channels<BYTES>(); ++k)
        tone |= present_weigh<BYTES>(a, b, k, w) << present_tone_field<BYTES>() * k;
    return tone;
}

template <int BYTES> static inline Uint32 present_join(const PresentPlan *plan, PresentTone tone) {
    if (BYTES == 2)
        return plan->narrow[present_tone_channel<2>(tone, 0)] |
               plan->narrow[present_tone_channel<2>(tone, 1)] |
               plan->narrow[present_tone_channel<2>(tone, 2)];
    return tone;
}

/* present_join of present_lerp, each 16-bit channel looked up as it is
 * weighed rather than packed into a tone first. */
template <int BYTES>
static inline Uint32 present_lerp_join(const PresentPlan *plan, PresentTone a, PresentTone b,
                                       Uint32 w) {
    if (BYTES == 2)
        return plan->narrow[present_weigh<BYTES>(a, b, 0, w)] |
               plan->narrow[present_weigh<BYTES>(a, b, 1, w)] |
               plan->narrow[present_weigh<BYTES>(a, b, 2, w)];
    return present_lerp<BYTES>(a, b, w);
}

#else

template <int BYTES> static inline PresentTone present_tone(const PresentPlan *plan, Uint32 pixel) {
    if (BYTES == 2)
        return {plan->even_lo[pixel & 0xFF] + plan->even_hi[pixel >> 8],
                plan->odd_lo[pixel & 0xFF] + plan->odd_hi[pixel >> 8]};
    return {(pixel & 0xFF) | (Uint64)((pixel >> 16) & 0xFF) << 32,
            ((pixel >> 8) & 0xFF) | (Uint64)(pixel >> 24) << 32};
}

/* Both channels of a word, weighted (65536 - w) and w. */
static inline Uint64 present_weigh(Uint64 a, Uint64 b, Uint32 w) {
    return ((a * (65536 - w) + b * w) >> 16) & PRESENT_FIELDS;
}

template <int BYTES>
static inline PresentTone present_lerp(PresentTone a, PresentTone b, Uint32 w) {
    return {present_weigh(a.even, b.even, w), present_weigh(a.odd, b.odd, w)};
}

template <int BYTES> static inline Uint32 present_join(const PresentPlan *plan, PresentTone tone) {
    if (BYTES == 2)
        return plan->narrow[tone.even & 0xFF] | plan->narrow[256 + (tone.odd & 0xFF)] |
               plan->narrow[512 + (tone.even >> 32)];
    return (Uint32)(tone.even & 0xFF) | (Uint32)(tone.odd & 0xFF) << 8 |
           (Uint32)(tone.even >> 32) << 16 | (Uint32)(tone.odd >> 32) << 24;
}

template <int BYTES>
static inline Uint32 present_lerp_join(const PresentPlan *plan, PresentTone a, PresentTone b,
                                       Uint32 w) {
    return present_join<BYTES>(plan, present_lerp<BYTES>(a, b, w));
}

#endif

/* ---- Display pixels ---- */

template <int BYTES> static inline PresentMemo<BYTES> *present_memo(PresentPlan *plan) {
    return (PresentMemo<BYTES> *)plan->memo;
}

/* The horizontal result at display column x of two different pixels;
 * column is the memo's two entries for x. */
template <int BYTES>
static PRESENT_INLINE const PresentMemo<BYTES> *
present_across(PresentPlan *plan, PresentMemo<BYTES> *column, int x, PresentKey<BYTES> pair) {
    PresentMemo<BYTES> *memo = &column[present_pair_order<BYTES>(pair)];
    if (memo->key != pair) {
        PresentTone a = present_tone<BYTES>(plan, present_pair_pixel<BYTES>(pair, 0));
        PresentTone b = present_tone<BYTES>(plan, present_pair_pixel<BYTES>(pair, 1));
        memo->key = pair;
        memo->tone = present_lerp<BYTES>(a, b, plan->weight_x[x]);
        memo->pixel = present_join<BYTES>(plan, memo->tone);
    }
    return memo;
}

/* The horizontal result of a pair, or its pixel's tone when the pair is
 * flat, which weighs to itself. */
template <int BYTES>
static PRESENT_INLINE PresentTone present_across_any(PresentPlan *plan, PresentMemo<BYTES> *column,
                                                     int x, PresentKey<BYTES> pair) {
    if (present_pair_flat<BYTES>(pair))
        return present_tone<BYTES>(plan, present_pair_pixel<BYTES>(pair, 0));
    return present_across<BYTES>(plan, column, x, pair)->tone;
}

/* Display pixel x from its canvas pairs t at top and b at bottom, weighted
 * w; column is the memo's entries for x, steps holds this row's results
 * between two flat pairs. Equal pairs weigh to their horizontal result. */
template <int BYTES>
static PRESENT_INLINE Uint32 present_sample(PresentPlan *plan, PresentStep<BYTES> *steps,
                                            PresentMemo<BYTES> *column, int x, PresentKey<BYTES> t,
                                            PresentKey<BYTES> b, Uint32 w) {
    if (t == b) {
        if (present_pair_flat<BYTES>(t))
            return present_pair_pixel<BYTES>(t, 0) & (Uint32)plan->keep;
        return present_across<BYTES>(plan, column, x, t)->pixel;
    }
    PresentStep<BYTES> *step = NULL;
    if (present_pair_flat<BYTES>(t) && present_pair_flat<BYTES>(b)) {
        step = &steps[t > b];
        if (step->top == t && step->bottom == b)
            return step->pixel;
    }
    Uint32 pixel = present_lerp_join<BYTES>(plan, present_across_any<BYTES>(plan, column, x, t),
                                            present_across_any<BYTES>(plan, column, x, b), w);
    if (step) {
        step->top = t;
        step->bottom = b;
        step->pixel = pixel;
    }
    return pixel;
}

/* The canvas pixels of four 16-bit display pixels that sample columns 0, 1 |
 * 1, 2 | 3, 4 | 4, 5 from the first of them, on the top and the bottom row:
 * on 32-bit targets where they are in the canvas, their keys loaded as they
 * are wanted; on 64-bit ones two 8-byte words per row, the second from
 * column 2, the keys taken from their lanes. */
struct PresentFour {
#if PRESENT_TONE32
    const Uint8 *top, *bottom;
#else
    Uint64 words[4];
#endif
};

/* The four's pixels at top and bottom; whether all six pixels of both rows
 * are one colour. */
static inline int present_four(const Uint8 *top, const Uint8 *bottom, PresentFour *four) {
#if PRESENT_TONE32
    four->top = top;
    four->bottom = bottom;
    const Uint32 a = present_pair<2>(top);
    return present_pair_flat<2>(a) && a == present_pair<2>(top + 4) &&
           a == present_pair<2>(top + 8) && a == present_pair<2>(bottom) &&
           a == present_pair<2>(bottom + 4) && a == present_pair<2>(bottom + 8);
#else
    Uint64 *words = four->words;
    memcpy(&words[0], top, 8);
    memcpy(&words[1], top + 4, 8);
    memcpy(&words[2], bottom, 8);
    memcpy(&words[3], bottom + 4, 8);
    const Uint64 a = words[0];
    return a == words[1] && a == words[2] && a == words[3] && a == (a << 16 | a >> 48);
#endif
}

/* The pair key of display pixel i (0..3) of a four, on the bottom row or the
 * top. */
static inline PresentKey<2> present_four_key(const PresentFour *four, int bottom, int i) {
    static const int COLUMN[4] = {0, 1, 3, 4};
#if PRESENT_TONE32
    return present_pair<2>((bottom ? four->bottom : four->top) + 2 * COLUMN[i]);
#else
    const int lane = COLUMN[i] - 2 * (i / 2);
    const int shift = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 32 - 16 * lane : 16 * lane;
    return (four->words[2 * bottom + i / 2] >> shift) & 0xFFFFFFFF;
#endif
}

/* A flat four's display pixels, its colour less the bits the conversions
 * drop (keep) four times, in memory order. */
static inline Uint64 present_four_flat(const PresentFour *four, Uint64 keep) {
#if PRESENT_TONE32
    const Uint32 pair = present_pair<2>(four->top) & (Uint32)keep;
    return pair | (Uint64)pair << 32;
#else
    return four->words[0] & keep;
#endif
}

/* The memo's entries for display pixel i of the four at x, memo those for
 * x: on 32-bit targets from that one pointer, which spares them a register;
 * on 64-bit ones from the plan each time, which compilers make less of. */
static inline PresentMemo<2> *present_four_column(PresentPlan *plan, PresentMemo<2> *memo, int x,
                                                  int i) {
#if PRESENT_TONE32
    (void)plan, (void)x;
    return memo + 2 * i;
#else
    (void)memo;
    return present_memo<2>(plan) + 2 * (x + i);
#endif
}

/* The fours of a 16-bit row from x on, up to the first four that is one
 * colour or the end; the column reached. Kept out of the loop over flat
 * fours, which then holds its values in registers. */
PRESENT_APART static int present_mixed_fours(PresentPlan *plan, PresentStep<2> *steps, int x,
                                             int end, const Uint8 *top, const Uint8 *bottom,
                                             Uint32 w, Uint8 *out) {
    const Uint32 *at = plan->at;
    PresentFour four;
    present_four(top + at[x], bottom + at[x], &four);
    do {
        /* One call per pixel: compilers leave a loop over the four rolled. */
        Uint8 *p = out + x * 2;
        PresentMemo<2> *memo = present_memo<2>(plan) + 2 * x;
        present_put<2>(p, present_sample<2>(plan, steps, present_four_column(plan, memo, x, 0), x,
                                            present_four_key(&four, 0, 0),
                                            present_four_key(&four, 1, 0), w));
        present_put<2>(p + 2, present_sample<2>(plan, steps, present_four_column(plan, memo, x, 1),
                                                x + 1, present_four_key(&four, 0, 1),
                                                present_four_key(&four, 1, 1), w));
        present_put<2>(p + 4, present_sample<2>(plan, steps, present_four_column(plan, memo, x, 2),
                                                x + 2, present_four_key(&four, 0, 2),
                                                present_four_key(&four, 1, 2), w));
        present_put<2>(p + 6, present_sample<2>(plan, steps, present_four_column(plan, memo, x, 3),
                                                x + 3, present_four_key(&four, 0, 3),
                                                present_four_key(&four, 1, 3), w));
        x += 4;
    } while (x < end && !present_four(top + at[x], bottom + at[x], &four));
    return x;
}

/* The 16-bit row in fours, each at once when its six pixels on both rows are
 * one colour (less the bits the conversions drop); the column after the
 * last four done. */
static int present_chunks(PresentPlan *plan, PresentStep<2> *steps, const Uint8 *top,
                          const Uint8 *bottom, Uint32 w, Uint8 *out) {
    const Uint32 *at = plan->at;
    const Uint64 keep = plan->keep;
    const int end = plan->pair_end - 3;
    int x = plan->x0;
    while (x < end) {
        PresentFour four;
        if (present_four(top + at[x], bottom + at[x], &four)) {
            const Uint64 flat = present_four_flat(&four, keep);
            memcpy(out + x * 2, &flat, 8);
            x += 4;
        } else {
            x = present_mixed_fours(plan, steps, x, end, top, bottom, w, out);
        }
    }
    return x;
}

template <int BYTES>
static void present_row(PresentPlan *plan, const Uint8 *top, const Uint8 *bottom, Uint32 w,
                        Uint8 *out) {
    const Uint32 *at = plan->at;
    PresentStep<BYTES> steps[2] = {};
    int x = plan->x0;
    if constexpr (BYTES == 2)
        if (plan->chunked)
            x = present_chunks(plan, steps, top, bottom, w, out);
    for (; x < plan->pair_end; ++x)
        present_put<BYTES>(out + x * BYTES,
                           present_sample<BYTES>(plan, steps, present_memo<BYTES>(plan) + 2 * x, x,
                                                 present_pair<BYTES>(top + at[x]),
                                                 present_pair<BYTES>(bottom + at[x]), w));
    for (; x < plan->x1; ++x)
        present_put<BYTES>(out + x * BYTES,
                           present_lerp_join<BYTES>(
                               plan, present_tone<BYTES>(plan, present_pixel<BYTES>(top + at[x])),
                               present_tone<BYTES>(plan, present_pixel<BYTES>(bottom + at[x])), w));
}

template <int BYTES>
static void present_rows(PresentPlan *plan, SDL_Surface *canvas, SDL_Surface *display) {
    const Uint8 *pixels = (const Uint8 *)canvas->pixels;
    for (int y = plan->y0; y < plan->y1; ++y)
        present_row<BYTES>(plan, pixels + plan->row[y] * canvas->pitch,
                           pixels + plan->row1[y] * canvas->pitch, plan->weight_y[y],
                           (Uint8 *)display->pixels + y * display->pitch);
}

/* ---- The plan ---- */

/* zoomSurface's sample positions along one side: the canvas index, the one
 * after it (the same on the last) and the weight of that one, for display
 * indices 0..scaled - 1. */
static int present_side(int canvas, int scaled, Uint16 *first, Uint16 *second, Uint32 *weight) {
    if (!first || !second || !weight)
        return -1;
    const int step = (int)(65536.0 * (float)(canvas - 1) / (float)(scaled - 1));
    const Sint32 most = (canvas << 16) - 1;
    Sint32 at = 0;
    for (int i = 0; i < scaled; ++i) {
        first[i] = (Uint16)(at >> 16);
        second[i] = (Uint16)((at >> 16) + ((at >> 16) < canvas - 1));
        weight[i] = (Uint32)(at & 0xFFFF);
        at += step;
        if (at > most)
            at = most;
    }
    return 0;
}

static int present_channel(Uint32 pixel, Uint32 mask, Uint8 shift) {
    return (int)((pixel & mask) >> shift);
}

static Uint32 present_surface_pixel(const SDL_Surface *s, int x, int y) {
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    if (s->format->BytesPerPixel == 2) {
        Uint16 v;
        memcpy(&v, p, 2);
        return v;
    }
    Uint32 v;
    memcpy(&v, p, 4);
    return v;
}

static SDL_Surface *present_square(int bits, const Uint32 *masks) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, bits, masks[0], masks[1], masks[2],
                                masks[3]);
}

static const Uint32 ZOOM_MASKS[4] = {ZOOM_RMASK, ZOOM_GMASK, ZOOM_BMASK, ZOOM_AMASK};

/* The R, G and B that SDL's blit gives every 16-bit canvas pixel value in
 * zoomSurface's layout, as zoomSurface converts the canvas. -1 unless each is
 * the sum of those of the pixel's low and high byte. */
static int present_expansion(PresentPlan *plan, const Uint32 *canvas_masks, Uint8 (*rgb)[3]) {
    SDL_Surface *every = present_square(16, canvas_masks);
    SDL_Surface *wide = present_square(32, ZOOM_MASKS);
    int result = -1;
    if (every && wide) {
        for (int v = 0; v < 65536; ++v) {
            Uint16 pixel = (Uint16)v;
            memcpy((Uint8 *)every->pixels + (v >> 8) * every->pitch + (v & 0xFF) * 2, &pixel, 2);
        }
        result = SDL_BlitSurface(every, NULL, wide, NULL) < 0 ? -1 : 0;
    }
    if (result == 0) {
        const SDL_PixelFormat *z = wide->format;
        for (int v = 0; v < 65536; ++v) {
            Uint32 e = present_surface_pixel(wide, v & 0xFF, v >> 8);
            rgb[v][0] = (Uint8)present_channel(e, z->Rmask, z->Rshift);
            rgb[v][1] = (Uint8)present_channel(e, z->Gmask, z->Gshift);
            rgb[v][2] = (Uint8)present_channel(e, z->Bmask, z->Bshift);
        }
        for (int v = 0; v < 65536 && result == 0; ++v)
            for (int k = 0; k < 3; ++k)
                if (rgb[v][k] != rgb[v & 0xFF][k] + rgb[v & 0xFF00][k])
                    result = -1;
    }
    for (int i = 0; i < 256 && result == 0; ++i) {
        const Uint8 *lo = rgb[i], *hi = rgb[i << 8];
#if PRESENT_TONE32
        plan->tone_lo[i] =
            (Uint32)lo[0] | (Uint32)(lo[1] + 256) << 10 | (Uint32)(lo[2] + 512) << 20;
        plan->tone_hi[i] = (Uint32)hi[0] | (Uint32)hi[1] << 10 | (Uint32)hi[2] << 20;
#else
        plan->even_lo[i] = (Uint64)lo[0] | (Uint64)lo[2] << 32;
        plan->even_hi[i] = (Uint64)hi[0] | (Uint64)hi[2] << 32;
        plan->odd_lo[i] = lo[1];
        plan->odd_hi[i] = hi[1];
#endif
    }
    SDL_FreeSurface(every);
    SDL_FreeSurface(wide);
    return result;
}

/* Channel levels for the narrowing: row k (0..2) has channel k at x and the
 * others 0; the rows below mix all three and vary the alpha. */
static void present_levels(SDL_Surface *levels) {
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            Uint8 c[3] = {(Uint8)(y == 0 ? x : 0), (Uint8)(y == 1 ? x : 0),
                          (Uint8)(y == 2 ? x : 0)};
            Uint8 a = 255;
            if (y >= 3) {
                c[0] = (Uint8)x, c[1] = (Uint8)y, c[2] = (Uint8)(x * 7 + y * 13);
                a = (Uint8)(x ^ y);
            }
            Uint32 e = SDL_MapRGBA(levels->format, c[0], c[1], c[2], a);
            memcpy((Uint8 *)levels->pixels + y * levels->pitch + x * 4, &e, 4);
        }
}

/* The display pixel bits of each channel level, as SDL's blit writes the
 * scaled copy onto the display. -1 unless joining the three by OR gives the
 * blit's pixel for the mixed levels whatever their alpha. */
static int present_narrowing(PresentPlan *plan, const Uint32 *display_masks) {
    SDL_Surface *levels = present_square(32, ZOOM_MASKS);
    SDL_Surface *narrowed = present_square(16, display_masks);
    int result = -1;
    if (levels && narrowed) {
        present_levels(levels);
        SDL_SetAlpha(levels, 0, SDL_ALPHA_OPAQUE);
        result = SDL_BlitSurface(levels, NULL, narrowed, NULL) < 0 ? -1 : 0;
    }
    if (result == 0) {
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v)
                plan->narrow[256 * k + v] = present_surface_pixel(narrowed, v, k);
        const SDL_PixelFormat *z = levels->format;
        for (int y = 3; y < 256 && result == 0; ++y)
            for (int x = 0; x < 256; ++x) {
                Uint32 e = present_surface_pixel(levels, x, y);
                Uint32 joined = plan->narrow[present_channel(e, z->Rmask, z->Rshift)] |
                                plan->narrow[256 + present_channel(e, z->Gmask, z->Gshift)] |
                                plan->narrow[512 + present_channel(e, z->Bmask, z->Bshift)];
                if (joined != present_surface_pixel(narrowed, x, y))
                    result = -1;
            }
    }
    SDL_FreeSurface(levels);
    SDL_FreeSurface(narrowed);
    return result;
}

/* The 16-bit tables; -1 unless SDL's conversions have the shapes they
 * assume and every canvas pixel comes back from them with just its unused
 * bits cleared, which the one-colour shortcut relies on. */
static int present_tables16(PresentPlan *plan, const Uint32 *canvas_masks) {
    Uint8(*rgb)[3] = (Uint8(*)[3])malloc(65536 * sizeof *rgb);
    int result = -1;
    const Uint32 used = canvas_masks[0] | canvas_masks[1] | canvas_masks[2];
    if (rgb && present_expansion(plan, canvas_masks, rgb) == 0 &&
        present_narrowing(plan, plan->masks) == 0) {
        result = 0;
        for (int v = 0; v < 65536 && result == 0; ++v)
            if ((plan->narrow[rgb[v][0]] | plan->narrow[256 + rgb[v][1]] |
                 plan->narrow[512 + rgb[v][2]]) != (v & used))
                result = -1;
    }
    plan->keep = used * 0x0001000100010001ull;
    free(rgb);
    return result;
}

static void present_masks(const SDL_PixelFormat *f, Uint32 *masks) {
    masks[0] = f->Rmask, masks[1] = f->Gmask, masks[2] = f->Bmask, masks[3] = f->Amask;
}

static int present_byte_mask(Uint32 mask) {
    return mask == 0xFF || mask == 0xFF00 || mask == 0xFF0000;
}

/* Whether the canvas and display formats are ones the tables cover. */
static int present_formats_covered(const SDL_Surface *canvas, const SDL_Surface *display) {
    const SDL_PixelFormat *c = canvas->format, *d = display->format;
    if (c->BitsPerPixel != d->BitsPerPixel || c->Rmask != d->Rmask || c->Gmask != d->Gmask ||
        c->Bmask != d->Bmask || c->Amask != d->Amask || c->palette || d->palette)
        return 0;
    if ((display->flags & SDL_HWSURFACE) || SDL_MUSTLOCK(canvas))
        return 0;
    switch (c->BitsPerPixel) {
    case 16:
        return c->Amask == 0;
    case 24:
        return c->Amask == 0 && present_byte_mask(c->Rmask) && present_byte_mask(c->Gmask) &&
               present_byte_mask(c->Bmask);
    case 32:
        return 1;
    }
    return 0;
}

/* Whether every 4 display columns from x0 up to pair_end sample the canvas
 * columns present_words reads. */
static int present_chunked(const PresentPlan *plan) {
    for (int x = plan->x0; x + 4 <= plan->pair_end; x += 4) {
        const Uint32 first = plan->at[x];
        if (plan->at[x + 1] != first + 2 || plan->at[x + 2] != first + 6 ||
            plan->at[x + 3] != first + 8)
            return 0;
    }
    return 1;
}

/* The display pixels the blit of the scaled copy reaches, and the sample
 * tables for them. -1 for a scale whose step divides by zero. */
static int present_geometry(PresentPlan *plan, const SDL_Surface *canvas,
                            const SDL_Surface *display) {
    const double two_thirds = 2.0 / 3.0;
    int scaled_w = (int)floor(canvas->w * two_thirds + 0.5);
    int scaled_h = (int)floor(canvas->h * two_thirds + 0.5);
    if (scaled_w < 2 || scaled_h < 2)
        return -1;
    const SDL_Rect *clip = &display->clip_rect;
    plan->x0 = clip->x;
    plan->y0 = clip->y;
    plan->x1 = clip->x + clip->w < scaled_w ? clip->x + clip->w : scaled_w;
    plan->y1 = clip->y + clip->h < scaled_h ? clip->y + clip->h : scaled_h;

    Uint16 *column = (Uint16 *)malloc(scaled_w * sizeof *column);
    Uint16 *column1 = (Uint16 *)malloc(scaled_w * sizeof *column1);
    plan->at = (Uint32 *)malloc(scaled_w * sizeof *plan->at);
    plan->weight_x = (Uint32 *)malloc(scaled_w * sizeof *plan->weight_x);
    plan->row = (Uint16 *)malloc(scaled_h * sizeof *plan->row);
    plan->row1 = (Uint16 *)malloc(scaled_h * sizeof *plan->row1);
    plan->weight_y = (Uint32 *)malloc(scaled_h * sizeof *plan->weight_y);
    int result = -1;
    if (plan->at && present_side(canvas->w, scaled_w, column, column1, plan->weight_x) == 0 &&
        present_side(canvas->h, scaled_h, plan->row, plan->row1, plan->weight_y) == 0) {
        for (int x = 0; x < scaled_w; ++x)
            plan->at[x] = (Uint32)column[x] * plan->bytes;
        plan->pair_end = plan->x0 > plan->x1 ? plan->x0 : plan->x1;
        for (int x = plan->x0; x < plan->x1; ++x)
            if (column1[x] == column[x]) {
                plan->pair_end = x;
                break;
            }
        plan->chunked = plan->bytes == 2 && present_chunked(plan);
        result = 0;
    }
    free(column);
    free(column1);
    return result;
}

static void present_key(PresentPlan *plan, const SDL_Surface *display) {
    plan->display = display;
    plan->display_w = display->w;
    plan->display_h = display->h;
    plan->display_pitch = display->pitch;
    plan->display_flags = display->flags;
    plan->clip = display->clip_rect;
    plan->bits = display->format->BitsPerPixel;
    present_masks(display->format, plan->masks);
}

static int present_key_matches(const PresentPlan *plan, const SDL_Surface *display) {
    const SDL_PixelFormat *f = display->format;
    const SDL_Rect *c = &display->clip_rect;
    return plan->display == display && plan->display_w == display->w &&
           plan->display_h == display->h && plan->display_pitch == display->pitch &&
           plan->display_flags == display->flags && plan->clip.x == c->x && plan->clip.y == c->y &&
           plan->clip.w == c->w && plan->clip.h == c->h && plan->bits == f->BitsPerPixel &&
           plan->masks[0] == f->Rmask && plan->masks[1] == f->Gmask && plan->masks[2] == f->Bmask &&
           plan->masks[3] == f->Amask;
}

/* A plan for the display, covered or not, or null when out of memory. */
static PresentPlan *present_plan_make(const SDL_Surface *canvas, const SDL_Surface *display) {
    PresentPlan *plan = (PresentPlan *)calloc(1, sizeof *plan);
    if (!plan)
        return NULL;
    present_key(plan, display);
    plan->bytes = canvas->format->BytesPerPixel;
    plan->keep = ~0ull;
    if (!present_formats_covered(canvas, display))
        return plan;
    Uint32 canvas_masks[4];
    present_masks(canvas->format, canvas_masks);
    if (plan->bytes == 2 && present_tables16(plan, canvas_masks) < 0)
        return plan;
    plan->memo = calloc(2 * (size_t)display->w + 2, sizeof(PresentMemo<4>));
    if (!plan->memo || present_geometry(plan, canvas, display) < 0)
        return plan;
    plan->covered = 1;
    return plan;
}

static PresentPlan *present_plan_for(Charactron *ctx) {
    PresentPlan *plan = ctx->present_plan;
    if (plan && present_key_matches(plan, ctx->display))
        return plan;
    present_plan_free(plan);
    ctx->present_plan = present_plan_make(ctx->canvas, ctx->display);
    return ctx->present_plan;
}

int present_two_thirds(Charactron *ctx) {
    PresentPlan *plan = present_plan_for(ctx);
    if (!plan || !plan->covered)
        return -1;
    SDL_Surface *display = ctx->display;
    if (SDL_MUSTLOCK(display) && SDL_LockSurface(display) < 0)
        return -1;
    switch (plan->bytes) {
    case 2:
        present_rows<2>(plan, ctx->canvas, display);
        break;
    case 3:
        present_rows<3>(plan, ctx->canvas, display);
        break;
    default:
        present_rows<4>(plan, ctx->canvas, display);
        break;
    }
    if (SDL_MUSTLOCK(display))
        SDL_UnlockSurface(display);
    return 0;
}
