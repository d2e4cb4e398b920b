/* Tones of two 64-bit words, for 64-bit targets (see present_tone.h):
 * channels 0 and 2 in one word and 1 and 3 in the other, so that one
 * multiplication weighs two channels whose products (below 2^24) stay apart:
 *   bits 63..56 55..32    31..24 23..0
 *        0      chan 2|3  0      chan 0|1
 * Pair keys are 64 bits, and a four's pixels are read as two 8-byte words
 * per row. */
#ifndef TEXT_ENGINE_PRESENT_TONE64_H
#define TEXT_ENGINE_PRESENT_TONE64_H

#define PRESENT_TONE_KIND "64-bit tones"

struct PresentTone {
    Uint64 even, odd;
};

static const Uint64 PRESENT_FIELDS = 0x000000FF000000FFull;

/* A canvas pixel and its right neighbour as one key. */
template <int BYTES> using PresentKey = Uint64;

/* A horizontal result of two different pixels at one display column, and
 * that result as a display pixel for when the row below is the same. */
template <int BYTES> struct PresentMemo {
    PresentKey<BYTES> key;
    Uint32 pixel;
    PresentTone tone;
};

struct PresentToneTables {
    /* The display pixel bits of value v of channel k (R, G, B) at 256 k + v.
     * First, so that a look-up adds no offset to the index. */
    Uint32 narrow[3 * 256];
    Uint64 even_lo[256], even_hi[256], odd_lo[256], odd_hi[256];
};

static inline void present_tone_tables_set(PresentToneTables *tables, int byte, const Uint8 *lo,
                                           const Uint8 *hi) {
    tables->even_lo[byte] = (Uint64)lo[0] | (Uint64)lo[2] << 32;
    tables->even_hi[byte] = (Uint64)hi[0] | (Uint64)hi[2] << 32;
    tables->odd_lo[byte] = lo[1];
    tables->odd_hi[byte] = hi[1];
}

template <int BYTES>
static inline PresentTone present_tone(const PresentToneTables *tables, Uint32 pixel) {
    if (BYTES == 2)
        return {tables->even_lo[pixel & 0xFF] + tables->even_hi[pixel >> 8],
                tables->odd_lo[pixel & 0xFF] + tables->odd_hi[pixel >> 8]};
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

template <int BYTES>
static inline Uint32 present_join(const PresentToneTables *tables, PresentTone tone) {
    if (BYTES == 2)
        return tables->narrow[tone.even & 0xFF] | tables->narrow[256 + (tone.odd & 0xFF)] |
               tables->narrow[512 + (tone.even >> 32)];
    return (Uint32)(tone.even & 0xFF) | (Uint32)(tone.odd & 0xFF) << 8 |
           (Uint32)(tone.even >> 32) << 16 | (Uint32)(tone.odd >> 32) << 24;
}

template <int BYTES>
static inline Uint32 present_lerp_join(const PresentToneTables *tables, PresentTone a,
                                       PresentTone b, Uint32 w) {
    return present_join<BYTES>(tables, present_lerp<BYTES>(a, b, w));
}

/* ---- Fours ---- */

/* The canvas pixels of four 16-bit display pixels that sample columns 0, 1 |
 * 1, 2 | 3, 4 | 4, 5 from the first of them, on the top and the bottom row:
 * two 8-byte words per row, the second from column 2, the keys taken from
 * their lanes. */
struct PresentFour {
    Uint64 words[4];
};

/* The four's pixels at top and bottom; whether all six pixels of both rows
 * are one colour. */
static inline int present_four(const Uint8 *top, const Uint8 *bottom, PresentFour *four) {
    Uint64 *words = four->words;
    memcpy(&words[0], top, 8);
    memcpy(&words[1], top + 4, 8);
    memcpy(&words[2], bottom, 8);
    memcpy(&words[3], bottom + 4, 8);
    const Uint64 a = words[0];
    return a == words[1] && a == words[2] && a == words[3] && a == (a << 16 | a >> 48);
}

/* The pair key of display pixel i (0..3) of a four, on the bottom row or the
 * top. */
static inline PresentKey<2> present_four_key(const PresentFour *four, int bottom, int i) {
    static const int COLUMN[4] = {0, 1, 3, 4};
    const int lane = COLUMN[i] - 2 * (i / 2);
    const int shift = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 32 - 16 * lane : 16 * lane;
    return (four->words[2 * bottom + i / 2] >> shift) & 0xFFFFFFFF;
}

/* A flat four's display pixels, its colour less the bits the conversions
 * drop (keep) four times, in memory order. */
static inline Uint64 present_four_flat(const PresentFour *four, Uint64 keep) {
    return four->words[0] & keep;
}

/* The memo's entries for display pixel i of the four at x, memo those for
 * column 0: from memo each time, which compilers make less of than of a
 * pointer kept per four. */
static inline PresentMemo<2> *present_four_column(PresentMemo<2> *memo, PresentMemo<2> *column,
                                                  int x, int i) {
    (void)column;
    return memo + 2 * (x + i);
}

#define PRESENT_CLASS_TABLE 0

/* The ink of a word of four pixels as bits 0..3, the pixels in memory order;
 * wrong gains the bits of any pixel that is neither paper nor ink. The probe
 * bits at 16 k are multiplied to bits 48 + k (48 + 3 - k where the first
 * pixel is the word's high lane), no two products meeting. */
static inline Uint64 present_word_ink(Uint64 word, const PresentColours *colours, Uint64 *wrong) {
    const Uint64 v = word ^ colours->paper_lanes;
    const Uint64 probe = v & colours->probe_lanes;
    *wrong |= v ^ probe * colours->probe_factor;
    const Uint64 gather =
        SDL_BYTEORDER == SDL_BIG_ENDIAN ? 0x0008000400020001ull : 0x0001000200040008ull;
    return ((probe >> colours->probe_shift) * gather) >> 48;
}

static inline Uint32 present_groups_ink(const Uint8 *p, const PresentColours *colours,
                                        Uint64 *wrong) {
    Uint64 words[3];
    memcpy(words, p, sizeof words);
    const Uint64 paper = colours->paper_lanes;
    if (((words[0] ^ paper) | (words[1] ^ paper) | (words[2] ^ paper)) == 0)
        return 0;
    return (Uint32)(present_word_ink(words[0], colours, wrong) |
                    present_word_ink(words[1], colours, wrong) << 4 |
                    present_word_ink(words[2], colours, wrong) << 8);
}

#endif
