/* The byte masks of byte_masks.h, one byte at a time: the reference that the
 * other kinds are held equal to. */
#ifndef BYTE_MASKS_SCALAR_H
#define BYTE_MASKS_SCALAR_H

#include <SDL.h>

/* Any run length will do for the reference; this one matches SSE2 and NEON. */
#define BYTE_MASKS_RUN_BLOCK_SCALAR 16

static inline void byte_masks_plain64_scalar(const Uint8 *bytes, Uint64 *words, Uint64 *spaces,
                                             Uint64 *line_feeds) {
    Uint64 w = 0, s = 0, l = 0;
    for (int i = 0; i < 64; i++) {
        w |= (Uint64)(bytes[i] > ' ' && bytes[i] < 0x7F) << i;
        s |= (Uint64)(bytes[i] == ' ') << i;
        l |= (Uint64)(bytes[i] == '\n') << i;
    }
    *words = w;
    *spaces = s;
    *line_feeds = l;
}

static inline Uint32 byte_masks_run_scalar(const Uint8 *bytes, Uint8 floor) {
    Uint32 n = 0;
    while (n < BYTE_MASKS_RUN_BLOCK_SCALAR && bytes[n] > floor && bytes[n] < 0x7F)
        n++;
    return n;
}

#endif
