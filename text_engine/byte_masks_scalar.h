/* The byte masks of byte_masks.h, one byte at a time: the reference that the
 * other kinds are held equal to. */
#ifndef BYTE_MASKS_SCALAR_H
#define BYTE_MASKS_SCALAR_H

#include <SDL.h>

/* Any run length will do for the reference; this one matches SSE2 and NEON. */
#define BYTE_MASKS_RUN_BLOCK_SCALAR 16

/* The sorts of byte that byte_masks_plain64 gives a mask of. */
enum {
    BYTE_MASKS_WORDS,        /* 0x21..0x7E */
    BYTE_MASKS_SPACES,       /* 0x20 */
    BYTE_MASKS_LINE_FEEDS,   /* 0x0A */
    BYTE_MASKS_TABS_RETURNS, /* 0x09 and 0x0D: the bytes whose OR with 4 is 0x0D */
    BYTE_MASKS_SORTS
};

static inline void byte_masks_plain64_scalar(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    Uint64 w = 0, s = 0, l = 0, t = 0;
    for (int i = 0; i < 64; i++) {
        w |= (Uint64)(bytes[i] > ' ' && bytes[i] < 0x7F) << i;
        s |= (Uint64)(bytes[i] == ' ') << i;
        l |= (Uint64)(bytes[i] == '\n') << i;
        t |= (Uint64)(bytes[i] == '\t' || bytes[i] == '\r') << i;
    }
    masks[BYTE_MASKS_WORDS] = w;
    masks[BYTE_MASKS_SPACES] = s;
    masks[BYTE_MASKS_LINE_FEEDS] = l;
    masks[BYTE_MASKS_TABS_RETURNS] = t;
}

static inline Uint64 byte_masks_high64_scalar(const Uint8 *bytes) {
    Uint64 high = 0;
    for (int i = 0; i < 64; i++)
        high |= (Uint64)(bytes[i] >> 7) << i;
    return high;
}

/* Sixteen characters 1110xxxx 10xxxxxx 10xxxxxx in 48 bytes: the bits each
 * byte must have (F0 on a lead, C0 on the two after it) and what they must
 * be (E0 and 80). */
static const Uint8 BYTE_MASKS_THREES_MASK[48] = {
    0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0,
    0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0,
    0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0};
static const Uint8 BYTE_MASKS_THREES_WANT[48] = {
    0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0,
    0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80,
    0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80};
static inline Uint32 byte_masks_threes48_scalar(const Uint8 *bytes) {
    Uint32 n = 0;
    while (n < 48 && (bytes[n] & BYTE_MASKS_THREES_MASK[n]) == BYTE_MASKS_THREES_WANT[n])
        n++;
    return n / 3;
}
static inline Uint32 byte_masks_run_scalar(const Uint8 *bytes, Uint8 floor) {
    Uint32 n = 0;
    while (n < BYTE_MASKS_RUN_BLOCK_SCALAR && bytes[n] > floor && bytes[n] < 0x7F)
        n++;
    return n;
}

#endif
