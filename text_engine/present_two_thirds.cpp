/* The 2/3 scale of the canvas computed straight into the display: the frame
 * of present_zoom_surface (zoomSurface with smoothing, then SDL's blit of the
 * 32-bit copy onto the display) without the 16 -> 32-bit copy of the canvas,
 * the scaled surface and the 32 -> 16-bit blit back. It stands for all three
 * steps; tests/text_engine/present_paths_test.cpp holds it equal to them. The
 * arithmetic is described in present_tone.h, the tables in present_plan.h.
 *
 * Shortcuts that give the same pixels for any canvas: samples of one colour
 * weigh to that colour; the horizontal result of two different pixels is
 * kept per display column for each order of the two (ink then paper, paper
 * then ink); the result between two flat pairs is kept for the row. */
#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include "text_engine/present_plan.h"
#include "text_engine/present_two_thirds.h"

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
    if (sizeof(PresentKey<BYTES>) == 4)
        return pair == present_swapped((Uint32)pair);
    const int shift = present_pair_shift<BYTES>();
    return ((Uint64)pair >> shift) == (pair & ((1ull << shift) - 1));
}

/* 0 or 1, different for the two orders of two different pixels. */
template <int BYTES> static inline int present_pair_order(PresentKey<BYTES> pair) {
    if (sizeof(PresentKey<BYTES>) == 4)
        return pair > present_swapped((Uint32)pair);
    const int shift = present_pair_shift<BYTES>();
    return ((Uint64)pair >> shift) > (pair & ((1ull << shift) - 1));
}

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
        PresentTone a = present_tone<BYTES>(&plan->tables, present_pair_pixel<BYTES>(pair, 0));
        PresentTone b = present_tone<BYTES>(&plan->tables, present_pair_pixel<BYTES>(pair, 1));
        memo->key = pair;
        memo->tone = present_lerp<BYTES>(a, b, plan->weight_x[x]);
        memo->pixel = present_join<BYTES>(&plan->tables, memo->tone);
    }
    return memo;
}

/* The horizontal result of a pair, or its pixel's tone when the pair is
 * flat, which weighs to itself. */
template <int BYTES>
static PRESENT_INLINE PresentTone present_across_any(PresentPlan *plan, PresentMemo<BYTES> *column,
                                                     int x, PresentKey<BYTES> pair) {
    if (present_pair_flat<BYTES>(pair))
        return present_tone<BYTES>(&plan->tables, present_pair_pixel<BYTES>(pair, 0));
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
    Uint32 pixel =
        present_lerp_join<BYTES>(&plan->tables, present_across_any<BYTES>(plan, column, x, t),
                                 present_across_any<BYTES>(plan, column, x, b), w);
    if (step) {
        step->top = t;
        step->bottom = b;
        step->pixel = pixel;
    }
    return pixel;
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
        present_put<2>(p, present_sample<2>(
                              plan, steps, present_four_column(present_memo<2>(plan), memo, x, 0),
                              x, present_four_key(&four, 0, 0), present_four_key(&four, 1, 0), w));
        present_put<2>(p + 2,
                       present_sample<2>(
                           plan, steps, present_four_column(present_memo<2>(plan), memo, x, 1),
                           x + 1, present_four_key(&four, 0, 1), present_four_key(&four, 1, 1), w));
        present_put<2>(p + 4,
                       present_sample<2>(
                           plan, steps, present_four_column(present_memo<2>(plan), memo, x, 2),
                           x + 2, present_four_key(&four, 0, 2), present_four_key(&four, 1, 2), w));
        present_put<2>(p + 6,
                       present_sample<2>(
                           plan, steps, present_four_column(present_memo<2>(plan), memo, x, 3),
                           x + 3, present_four_key(&four, 0, 3), present_four_key(&four, 1, 3), w));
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
        present_put<BYTES>(
            out + x * BYTES,
            present_lerp_join<BYTES>(
                &plan->tables,
                present_tone<BYTES>(&plan->tables, present_pixel<BYTES>(top + at[x])),
                present_tone<BYTES>(&plan->tables, present_pixel<BYTES>(bottom + at[x])), w));
}

template <int BYTES>
static void present_rows(PresentPlan *plan, SDL_Surface *canvas, SDL_Surface *display) {
    const Uint8 *pixels = (const Uint8 *)canvas->pixels;
    for (int y = plan->y0; y < plan->y1; ++y)
        present_row<BYTES>(plan, pixels + plan->row[y] * canvas->pitch,
                           pixels + plan->row1[y] * canvas->pitch, plan->weight_y[y],
                           (Uint8 *)display->pixels + y * display->pitch);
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
