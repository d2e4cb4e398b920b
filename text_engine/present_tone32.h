/* Tones of one 32-bit word, for 32-bit targets (see present_tone.h): each
 * channel weighed by a 32-bit product of its own. For 24- and 32-bit canvases
 * the word's bytes, channel 0 lowest; for 16-bit ones three 10-bit fields,
 * each channel plus 256 times its number, which is where its display bits lie
 * in the one table of all three:
 *   bits 31..30 29..20      19..10      9..0
 *        0      chan 2+512  chan 1+256  chan 0
 * 16-bit pair keys are 32 bits here, and a four's keys are loaded from the
 * canvas as they are wanted. */
#ifndef TEXT_ENGINE_PRESENT_TONE32_H
#define TEXT_ENGINE_PRESENT_TONE32_H

#include <type_traits>

#define PRESENT_TONE_KIND "32-bit tones"

typedef Uint32 PresentTone;

/* A canvas pixel and its right neighbour as one key: for 16-bit pixels in 32
 * bits, for the others in 64. */
template <int BYTES> using PresentKey = typename std::conditional<BYTES == 2, Uint32, Uint64>::type;

/* A horizontal result of two different pixels at one display column, and
 * that result as a display pixel for when the row below is the same. */
template <int BYTES> struct PresentMemo {
    PresentKey<BYTES> key;
    Uint32 pixel;
    PresentTone tone;
    Uint32 spare; /* 16 bytes for 16-bit pixels: the index shifted, not multiplied */
};

struct PresentToneTables {
    /* The display pixel bits of value v of channel k (R, G, B) at 256 k + v.
     * First, so that a look-up adds no offset to the index. */
    Uint32 narrow[3 * 256];
    Uint32 tone_lo[256], tone_hi[256];
};

static inline void present_tone_tables_set(PresentToneTables *tables, int byte, const Uint8 *lo,
                                           const Uint8 *hi) {
    tables->tone_lo[byte] =
        (Uint32)lo[0] | (Uint32)(lo[1] + 256) << 10 | (Uint32)(lo[2] + 512) << 20;
    tables->tone_hi[byte] = (Uint32)hi[0] | (Uint32)hi[1] << 10 | (Uint32)hi[2] << 20;
}

template <int BYTES>
static inline PresentTone present_tone(const PresentToneTables *tables, Uint32 pixel) {
    if (BYTES == 2)
        return tables->tone_lo[pixel & 0xFF] + tables->tone_hi[pixel >> 8];
    return pixel;
}

/* The channels a tone of this canvas has: R, G and B for 16 bits. */
template <int BYTES> static inline int present_tone_channels() {
    return BYTES == 2 ? 3 : BYTES;
}

/* The bits of a channel in a tone: 16-bit tones hold channel k plus 256 k in
 * 10 bits, the index of its display bits in narrow, which a weighing keeps,
 * as 256 k * 65536 is a whole multiple of 65536. */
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

template <int BYTES>
static inline Uint32 present_join(const PresentToneTables *tables, PresentTone tone) {
    if (BYTES == 2)
        return tables->narrow[present_tone_channel<2>(tone, 0)] |
               tables->narrow[present_tone_channel<2>(tone, 1)] |
               tables->narrow[present_tone_channel<2>(tone, 2)];
    return tone;
}

/* present_join of present_lerp, each 16-bit channel looked up as it is
 * weighed rather than packed into a tone first. */
template <int BYTES>
static inline Uint32 present_lerp_join(const PresentToneTables *tables, PresentTone a,
                                       PresentTone b, Uint32 w) {
    if (BYTES == 2)
        return tables->narrow[present_weigh<BYTES>(a, b, 0, w)] |
               tables->narrow[present_weigh<BYTES>(a, b, 1, w)] |
               tables->narrow[present_weigh<BYTES>(a, b, 2, w)];
    return present_lerp<BYTES>(a, b, w);
}

/* ---- Fours ---- */

/* The canvas pixels of four 16-bit display pixels that sample columns 0, 1 |
 * 1, 2 | 3, 4 | 4, 5 from the first of them, on the top and the bottom row:
 * where they are in the canvas, their keys loaded as they are wanted. */
struct PresentFour {
    const Uint8 *top, *bottom;
};

static inline Uint32 present_four_load(const Uint8 *p) {
    Uint32 v;
    memcpy(&v, p, 4);
    return v;
}

/* The four's pixels at top and bottom; whether all six pixels of both rows
 * are one colour. */
static inline int present_four(const Uint8 *top, const Uint8 *bottom, PresentFour *four) {
    four->top = top;
    four->bottom = bottom;
    const Uint32 a = present_four_load(top);
    return a == (a << 16 | a >> 16) && a == present_four_load(top + 4) &&
           a == present_four_load(top + 8) && a == present_four_load(bottom) &&
           a == present_four_load(bottom + 4) && a == present_four_load(bottom + 8);
}

/* The pair key of display pixel i (0..3) of a four, on the bottom row or the
 * top. */
static inline PresentKey<2> present_four_key(const PresentFour *four, int bottom, int i) {
    static const int COLUMN[4] = {0, 1, 3, 4};
    return present_four_load((bottom ? four->bottom : four->top) + 2 * COLUMN[i]);
}

/* A flat four's display pixels, its colour less the bits the conversions
 * drop (keep) four times, in memory order. */
static inline Uint64 present_four_flat(const PresentFour *four, Uint64 keep) {
    const Uint32 pair = present_four_load(four->top) & (Uint32)keep;
    return pair | (Uint64)pair << 32;
}

/* The memo's entries for display pixel i of the four at x, column those for
 * x, memo those for column 0: from column, which spares them a register. */
static inline PresentMemo<2> *present_four_column(PresentMemo<2> *memo, PresentMemo<2> *column,
                                                  int x, int i) {
    (void)memo, (void)x;
    return column + 2 * i;
}

/* A canvas pixel's class, read from a table of every 16-bit value (see
 * PresentColours): twelve classes shifted to their places sum to the ink in
 * bits 0..11 and the pixels of neither colour in bits 12..23. A table look-up
 * a pixel is fewer instructions here than the 32-bit words' two at a time. */
#define PRESENT_CLASS_TABLE 1

static inline Uint32 present_class(const Uint8 *p, const Uint16 *classes) {
    Uint16 pixel;
    memcpy(&pixel, p, 2);
    return classes[pixel];
}

static inline Uint32 present_groups_ink(const Uint8 *p, const PresentColours *colours,
                                        Uint64 *wrong) {
    const Uint16 *classes = colours->classes;
    const Uint32 sum = present_class(p, classes) | present_class(p + 2, classes) << 1 |
                       present_class(p + 4, classes) << 2 | present_class(p + 6, classes) << 3 |
                       present_class(p + 8, classes) << 4 | present_class(p + 10, classes) << 5 |
                       present_class(p + 12, classes) << 6 | present_class(p + 14, classes) << 7 |
                       present_class(p + 16, classes) << 8 | present_class(p + 18, classes) << 9 |
                       present_class(p + 20, classes) << 10 | present_class(p + 22, classes) << 11;
    *wrong |= sum >> 12;
    return sum & 0xFFF;
}

#endif
