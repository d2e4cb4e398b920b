/* The plain-text masks of utf8_plain_masks64 for the layout's whole lines,
 * by the widest vectors the processor has, chosen when first asked for. The
 * portable masks are the reference: fast_paths_test holds every variant the
 * processor runs equal to them, and the pages made with each equal to the
 * step-by-step layout. */
#ifndef PLAIN_MASKS_H
#define PLAIN_MASKS_H

#include <SDL.h>

/* The masks of blocks blocks of 64 bytes from bytes, block k into words[k],
 * spaces[k] and line_feeds[k]: bit i set when byte i of the block is
 * 0x21..0x7E, a space or a line feed. */
typedef void (*PlainMasks64)(const Uint8 *bytes, Uint32 blocks, Uint64 *words, Uint64 *spaces,
                             Uint64 *line_feeds);

enum {
    PLAIN_MASKS_PORTABLE,
    PLAIN_MASKS_SSE2,
    PLAIN_MASKS_AVX2,
    PLAIN_MASKS_AVX512,
    PLAIN_MASKS_VARIANTS
};

/* The variant, or null when this processor cannot run it. */
PlainMasks64 plain_masks_variant(int which);

/* The widest variant this processor runs. */
PlainMasks64 plain_masks_chosen(void);

/* Makes plain_masks_chosen give this variant from now on (null: choose
 * again); for tests. */
void plain_masks_choose(PlainMasks64 masks);

#endif
