/* The plain-text masks of utf8_plain_masks64 for the layout's whole lines,
 * by the widest vectors the processor has, chosen when first asked for. The
 * portable masks are the reference: fast_paths_test holds every variant the
 * processor runs equal to them, and the pages made with each equal to the
 * step-by-step layout. */
#ifndef PLAIN_MASKS_H
#define PLAIN_MASKS_H

#include <SDL.h>

#include "text_engine/byte_masks_scalar.h"

/* The masks of blocks blocks of 64 bytes from bytes, block k of sort s into
 * rows[s][k] for the first sorts sorts (2 or BYTE_MASKS_SORTS): bit i set
 * when byte i of the block is of that sort (BYTE_MASKS_WORDS 0x21..0x7E, a
 * space, a line feed, a tab or carriage return). Returns the OR over the
 * blocks of the bits of the bytes outside 0x20..0x7E, line feeds aside when
 * all the sorts are asked for: 0 tells the layout that it has no tab,
 * carriage return or other byte to look at in any of them, without going
 * over the blocks again. */
typedef Uint64 (*PlainMasks64)(const Uint8 *bytes, Uint32 blocks, Uint64 *const rows[], int sorts);

enum {
    PLAIN_MASKS_PORTABLE,
    PLAIN_MASKS_SSE2,
    PLAIN_MASKS_AVX2,
    PLAIN_MASKS_AVX512,
    PLAIN_MASKS_VARIANTS
};

/* The variant, or null when this processor cannot run it. */
PlainMasks64 plain_masks_variant(int which);

/* Which variant masks is (PLAIN_MASKS_PORTABLE...), or -1. */
int plain_masks_which(PlainMasks64 masks);

/* The widest variant this processor runs and vectors_allowed allows. */
PlainMasks64 plain_masks_chosen(void);

/* Makes plain_masks_chosen give this variant from now on (null: choose
 * again); for tests. */
void plain_masks_choose(PlainMasks64 masks);

#endif
