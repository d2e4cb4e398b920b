/* The plain-text masks that layout_page reads whole lines from, sorted a few
 * blocks ahead of the lines and kept from one page to the next while a book
 * is paginated, so that each byte is sorted once. */
#ifndef LAYOUT_MASKS_H
#define LAYOUT_MASKS_H

#include "text_engine/charactron.h"
#include "text_engine/plain_masks.h"

/* Blocks of 64 bytes held, and sorted at a time. */
enum { LAYOUT_MASKS_BLOCKS = 32, LAYOUT_MASKS_AHEAD = 8 };

/* Bit i of words, spaces and line_feeds, read as little-endian bytes (so
 * that the 64 bits from any byte load as one word), tells byte base + i of
 * bytes, up to base + sorted, all before limit. */
typedef struct LayoutMasks {
    PlainMasks64 sort; /* plain_masks_chosen when the record was started */
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 base;
    Uint32 sorted;
    Uint64 words[LAYOUT_MASKS_BLOCKS], spaces[LAYOUT_MASKS_BLOCKS], line_feeds[LAYOUT_MASKS_BLOCKS];
} LayoutMasks;

/* A record with nothing sorted yet. */
void layout_masks_start(LayoutMasks *masks);

/* layout_page, with the masks that the pages before it left. Any page may
 * come with any record: masks of another text or limit, or from behind the
 * page, are sorted again. */
int layout_page_masked(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                       LayoutMasks *masks);

#endif
