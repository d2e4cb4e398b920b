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

#include "text_engine/charactron_record.h"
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
        PresentMemo<2> *all = present_memo<2>(plan), *memo = all + 2 * x;
        present_put<2>(p, present_sample<2>(plan, steps, present_four_column(all, memo, x, 0), x,
                                            present_four_key(&four, 0, 0),
                                            present_four_key(&four, 1, 0), w));
        present_put<2>(p + 2, present_sample<2>(plan, steps, present_four_column(all, memo, x, 1),
                                                x + 1, present_four_key(&four, 0, 1),
                                                present_four_key(&four, 1, 1), w));
        present_put<2>(p + 4, present_sample<2>(plan, steps, present_four_column(all, memo, x, 2),
                                                x + 2, present_four_key(&four, 0, 2),
                                                present_four_key(&four, 1, 2), w));
        present_put<2>(p + 6, present_sample<2>(plan, steps, present_four_column(all, memo, x, 3),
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

/* ---- Fours of the page's paper and ink ---- */

/* For each ink of a four's two groups (top | bottom << 6), the ink of each
 * display pixel's samples as a nibble, pixel i at bit 4 i: the top pair in
 * bits 0 and 1 (the left and right sample), the bottom pair in 2 and 3. */
struct PresentNibbles {
    Uint16 of[1 << 12];
};

static constexpr PresentNibbles present_nibbles() {
    PresentNibbles nibbles = {};
    const int first[4] = {0, 1, 3, 4};
    for (int ink = 0; ink < 1 << 12; ++ink)
        for (int i = 0; i < 4; ++i) {
            const int top = ink >> first[i] & 3, bottom = ink >> (6 + first[i]) & 3;
            nibbles.of[ink] = (Uint16)(nibbles.of[ink] | (top | bottom << 2) << 4 * i);
        }
    return nibbles;
}

static constexpr PresentNibbles PRESENT_NIBBLES = present_nibbles();

/* The nibbles whose pairs are the same (one of the column's results) and
 * those of two flat pairs of different colours (one of the row's). */
static const Uint32 PRESENT_SAME_PAIRS = 1 << 0 | 1 << 5 | 1 << 10 | 1 << 15;
static const Uint32 PRESENT_FLAT_PAIRS = 1 << 3 | 1 << 12;

/* A display pixel of paper and ink samples, nibble their ink: from the
 * column when its pairs are the same, from the row (flat ink over paper, or
 * paper over ink) when both are flat, else between the column's results. */
static PRESENT_INLINE Uint32 present_coloured(const PresentPlan *plan, const PresentColumn *column,
                                              const Uint32 *flat_pairs, Uint32 nibble, Uint32 w) {
    if (PRESENT_SAME_PAIRS >> nibble & 1)
        return column->pixel[nibble & 3];
    if (PRESENT_FLAT_PAIRS >> nibble & 1)
        return flat_pairs[nibble >> 3];
    return present_lerp_join<2>(&plan->tables, column->tone[nibble & 3], column->tone[nibble >> 2],
                                w);
}

/* The ink of the groups of the canvas rows the display rows sample, two
 * groups at a time, and whether each row is all paper and ink. */
static void present_ink_rows(PresentPlan *plan, const SDL_Surface *canvas) {
    const Uint8 *pixels = (const Uint8 *)canvas->pixels + plan->at[plan->x0];
    const int first = plan->row[plan->y0], last = plan->row1[plan->y1 - 1];
    const int fours = plan->fours;
    for (int r = first; r <= last; ++r) {
        const Uint8 *p = pixels + r * canvas->pitch;
        Uint8 *ink = plan->ink_rows + r * fours;
        Uint64 wrong = 0;
        int j = 0;
        for (; j + 2 <= fours; j += 2, p += 24) {
            const Uint32 two = present_groups_ink(p, &plan->colours, &wrong);
            ink[j] = (Uint8)(two & 0x3F);
            ink[j + 1] = (Uint8)(two >> 6);
        }
        if (j < fours)
            ink[j] = (Uint8)present_group_ink(p, &plan->colours, &wrong);
        plan->ink_known[r] = wrong == 0;
    }
}

/* The 16-bit row in fours from the ink of its groups, its two canvas rows
 * all paper and ink, from the columns; the column after the last four. */
static int present_coloured_chunks(const PresentPlan *plan, const Uint8 *top_ink,
                                   const Uint8 *bottom_ink, Uint32 w, Uint8 *out) {
    const PresentToneTables *tables = &plan->tables;
    const PresentColumn *columns = plan->columns;
    /* Flat pairs weigh to their own tones, the same in every column. */
    const PresentTone paper = columns[plan->x0].tone[0], ink = columns[plan->x0].tone[3];
    const Uint32 flat_pairs[2] = {present_lerp_join<2>(tables, ink, paper, w),
                                  present_lerp_join<2>(tables, paper, ink, w)};
    const Uint64 paper_four = (plan->paper & plan->keep) * 0x0001000100010001ull;
    const Uint64 ink_four = (plan->ink & plan->keep) * 0x0001000100010001ull;
    const int end = plan->pair_end - 3;
    int x = plan->x0;
    for (int j = 0; x < end; ++j, x += 4) {
        Uint8 *p = out + x * 2;
        const Uint32 groups = (Uint32)top_ink[j] | (Uint32)bottom_ink[j] << 6;
        if (groups == 0) {
            memcpy(p, &paper_four, 8);
        } else if (groups == 0xFFF) {
            memcpy(p, &ink_four, 8);
        } else {
            const Uint32 nibbles = PRESENT_NIBBLES.of[groups];
            const PresentColumn *column = columns + x;
            present_put<2>(p, present_coloured(plan, column, flat_pairs, nibbles & 15, w));
            present_put<2>(p + 2,
                           present_coloured(plan, column + 1, flat_pairs, nibbles >> 4 & 15, w));
            present_put<2>(p + 4,
                           present_coloured(plan, column + 2, flat_pairs, nibbles >> 8 & 15, w));
            present_put<2>(p + 6, present_coloured(plan, column + 3, flat_pairs, nibbles >> 12, w));
        }
    }
    return x;
}

/* Display row y; ink the ink of the groups of the canvas rows, or null. */
template <int BYTES>
static void present_row(PresentPlan *plan, const SDL_Surface *canvas, int y, const Uint8 *ink,
                        Uint8 *out) {
    const Uint8 *pixels = (const Uint8 *)canvas->pixels;
    const Uint8 *top = pixels + plan->row[y] * canvas->pitch;
    const Uint8 *bottom = pixels + plan->row1[y] * canvas->pitch;
    const Uint32 w = plan->weight_y[y];
    const Uint32 *at = plan->at;
    PresentStep<BYTES> steps[2] = {};
    int x = plan->x0;
    if constexpr (BYTES == 2) {
        if (ink && plan->ink_known[plan->row[y]] && plan->ink_known[plan->row1[y]])
            x = present_coloured_chunks(plan, ink + plan->row[y] * plan->fours,
                                        ink + plan->row1[y] * plan->fours, w, out);
        else if (plan->chunked)
            x = present_chunks(plan, steps, top, bottom, w, out);
    }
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
static void present_rows(PresentPlan *plan, const SDL_Surface *canvas, SDL_Surface *display) {
    const Uint8 *ink = NULL;
    if (BYTES == 2 && plan->coloured && plan->fours > 0 && plan->y0 < plan->y1) {
        present_ink_rows(plan, canvas);
        ink = plan->ink_rows;
    }
    for (int y = plan->y0; y < plan->y1; ++y)
        present_row<BYTES>(plan, canvas, y, ink, (Uint8 *)display->pixels + y * display->pitch);
}

int present_two_thirds(Charactron *ctx) {
    PresentPlan *plan = present_plan_for(ctx);
    if (!plan || !plan->covered)
        return -1;
    if (plan->chunked)
        present_plan_colours(plan, ctx->paper, ctx->ink_pixel, ctx->ink_key != 0);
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

const char *present_two_thirds_way(Charactron *ctx) {
    const PresentPlan *plan = present_plan_for(ctx);
    if (!plan || !plan->covered)
        return "zoomSurface";
    if (!plan->chunked)
        return "direct";
    return plan->coloured ? "direct in fours, paper and ink" : "direct in fours";
}
