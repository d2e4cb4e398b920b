/* The plain-text masks that layout_page reads whole lines from, sorted a few
 * blocks ahead of the lines and kept from one page to the next while a book
 * is paginated, so that each byte is sorted once. */
#ifndef LAYOUT_MASKS_H
#define LAYOUT_MASKS_H

#include "text_engine/charactron.h"
#include "text_engine/plain_masks.h"
#include "text_engine/reflow_row_masks.h"

/* Blocks of 64 bytes held, and sorted at a time. */
enum { LAYOUT_MASKS_BLOCKS = 32, LAYOUT_MASKS_AHEAD = 8 };

/* Bit i of each row, read as little-endian bytes (so that the 64 bits from
 * any byte load as one word), tells byte base + i of bytes, up to base +
 * sorted, all before limit, as the layout reads it: the words, spaces and
 * line feeds rows hold what it takes as such (with reflow a tab and a soft
 * break read as a space are spaces, and a soft break is no line feed). */
typedef struct LayoutMasks {
    PlainMasks64 sort; /* plain_masks_chosen when the record was started */
    int cells;         /* lines with bytes of no cell are read from their cells (BMI2) */
    int short_lines;   /* the last lines were short: several are taken to a load */
    int ended;         /* the last page laid out with the record reached the limit */
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 base;
    Uint32 sorted;
    Uint64 rows[BYTE_MASKS_SORTS][LAYOUT_MASKS_BLOCKS];
    int paired; /* some tab or carriage return reads as the line feed after it */
    /* Bytes that a word holds without a cell: tabs and carriage returns as
     * designed (unless read with a line feed), bytes from 0x80 up that the
     * scanner passes over alone. The blocks past LAYOUT_MASKS_BLOCKS let
     * LAYOUT_MASKS_AHEAD of them be cleared at once wherever the new ones
     * begin. */
    Uint64 zeros[LAYOUT_MASKS_BLOCKS + LAYOUT_MASKS_AHEAD];
    /* With reflow: the text's length and font, and where the line that the
     * sorted bytes end in begins, whether it is printable ASCII and spaces so
     * far (not when it began before the masks did) and whether it has words. */
    const ReflowBreaks *reflow;
    Uint32 length;
    const Uint8 *font;
    int ascii_narrow;  /* font_ascii_narrow of font */
    Uint32 line_start; /* LAYOUT_LINE_UNKNOWN after a fresh start */
    int line_plain;
    int line_words;
    ReflowRowMasks reflow_rows; /* reflow's whole rows' own */
} LayoutMasks;

#define LAYOUT_LINE_UNKNOWN 0xFFFFFFFFu

/* A record with nothing sorted yet. */
void layout_masks_start(LayoutMasks *masks);

/* layout_page_reflow, with the masks that the pages before it left. Any
 * page may come with any record: masks of another text, limit or reflow, or
 * from behind the page, are sorted again. */
int layout_page_masked(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                       const ReflowBreaks *breaks, LayoutMasks *masks);

#endif
