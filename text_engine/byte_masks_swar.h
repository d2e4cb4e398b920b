/* The byte masks of byte_masks.h in plain 64-bit arithmetic, eight bytes to a
 * word (SIMD within a register), for targets without SSE2 or NEON.
 *
 * A word holds bytes 0..7 from its low end. Every test leaves its answer in
 * the high bit of each byte (BYTE_MASKS_HIGH) and is exact: no sum of one
 * byte carries into the next. */
#ifndef BYTE_MASKS_SWAR_H
#define BYTE_MASKS_SWAR_H

#include <string.h>

#include <SDL.h>

#include "text_engine/byte_masks_scalar.h"

#define BYTE_MASKS_RUN_BLOCK_SWAR 8

static const Uint64 BYTE_MASKS_ONES = 0x0101010101010101ull;
static const Uint64 BYTE_MASKS_HIGH = 0x8080808080808080ull;
static const Uint64 BYTE_MASKS_LOW7 = 0x7F7F7F7F7F7F7F7Full;

static inline Uint64 byte_masks_load_swar(const Uint8 *bytes) {
    Uint64 word;
    memcpy(&word, bytes, sizeof word);
    return SDL_SwapLE64(word);
}

/* High bits of the bytes in floor + 1 .. 0x7E. Below 0x80 a byte's low seven
 * bits plus 0x7F - floor reach 0x80 exactly when it is above floor, and plus
 * one exactly when it is 0x7F; neither sum passes 0xFE. */
static inline Uint64 byte_masks_inside_swar(Uint64 word, Uint8 floor) {
    Uint64 low = word & BYTE_MASKS_LOW7;
    Uint64 above = low + (Uint64)(0x7F - floor) * BYTE_MASKS_ONES;
    Uint64 del = low + BYTE_MASKS_ONES;
    return above & ~del & ~word & BYTE_MASKS_HIGH;
}

/* High bits of the bytes equal to value: the bytes of word ^ value that are
 * zero, whose low seven bits plus 0x7F stay below 0x80 with the high bit clear. */
static inline Uint64 byte_masks_equal_swar(Uint64 word, Uint8 value) {
    Uint64 diff = word ^ ((Uint64)value * BYTE_MASKS_ONES);
    Uint64 nonzero = ((diff & BYTE_MASKS_LOW7) + BYTE_MASKS_LOW7) | diff;
    return ~nonzero & BYTE_MASKS_HIGH;
}

/* The eight high bits as bits 0..7: each byte's bit multiplied to its place
 * in the top byte, no two products meeting. */
static inline Uint64 byte_masks_pack_swar(Uint64 high_bits) {
    return ((high_bits >> 7) * 0x0102040810204080ull) >> 56;
}

static inline void byte_masks_plain64_swar(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    Uint64 w = 0, s = 0, l = 0, t = 0;
    for (int i = 0; i < 64; i += 8) {
        Uint64 word = byte_masks_load_swar(bytes + i);
        w |= byte_masks_pack_swar(byte_masks_inside_swar(word, ' ')) << i;
        s |= byte_masks_pack_swar(byte_masks_equal_swar(word, ' ')) << i;
        l |= byte_masks_pack_swar(byte_masks_equal_swar(word, '\n')) << i;
    }
    /* Most blocks hold nothing but printable ASCII and line feeds. */
    if (~(w | s | l))
        for (int i = 0; i < 64; i += 8) {
            Uint64 word = byte_masks_load_swar(bytes + i) | 4 * BYTE_MASKS_ONES;
            t |= byte_masks_pack_swar(byte_masks_equal_swar(word, '\r')) << i;
        }
    masks[BYTE_MASKS_WORDS] = w;
    masks[BYTE_MASKS_SPACES] = s;
    masks[BYTE_MASKS_LINE_FEEDS] = l;
    masks[BYTE_MASKS_TABS_RETURNS] = t;
}

static inline Uint64 byte_masks_high64_swar(const Uint8 *bytes) {
    Uint64 high = 0;
    for (int i = 0; i < 64; i += 8)
        high |= byte_masks_pack_swar(byte_masks_load_swar(bytes + i) & BYTE_MASKS_HIGH) << i;
    return high;
}

static inline Uint32 byte_masks_run_swar(const Uint8 *bytes, Uint8 floor) {
    Uint64 outside = ~byte_masks_inside_swar(byte_masks_load_swar(bytes), floor) & BYTE_MASKS_HIGH;
    return outside ? (Uint32)__builtin_ctzll(outside) / 8 : BYTE_MASKS_RUN_BLOCK_SWAR;
}

/* Whole characters of three bytes: each word's bytes off the form, by the
 * lowest of them (byte_masks_load_swar puts the first byte lowest). */
static inline Uint32 byte_masks_threes48_swar(const Uint8 *bytes) {
    Uint64 wrong[6], any = 0;
    for (int w = 0; w < 6; w++) {
        wrong[w] = (byte_masks_load_swar(bytes + 8 * w) ^
                    byte_masks_load_swar(BYTE_MASKS_THREES_WANT + 8 * w)) &
                   byte_masks_load_swar(BYTE_MASKS_THREES_MASK + 8 * w);
        any |= wrong[w];
    }
    if (any == 0)
        return 16;
    int w = 0;
    while (wrong[w] == 0)
        w++;
    return (8 * (Uint32)w + (Uint32)__builtin_ctzll(wrong[w]) / 8) / 3;
}

#endif
