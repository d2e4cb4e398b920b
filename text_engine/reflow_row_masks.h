/* The masks that reflow's whole rows are read from (layout_reflow_rows.cpp),
 * kept from one page to the next while a book is paginated, so that each
 * byte is sorted once and each line feed decided once.
 *
 * Block k of row s (bit i for byte base + 64 * k + i, read as little-endian
 * bytes so that the 64 bits from any byte load as one word):
 *   REFLOW_ROW_WORDS  0x21..0x7E
 *   REFLOW_ROW_SPACY  spaces, and the line feeds that read as one
 *   REFLOW_ROW_HARD   the line feeds that stay one
 *   REFLOW_ROW_FEEDS  every line feed
 * A line feed in neither of the two is not decided yet (its line is not all
 * printable ASCII and spaces, or a carriage return is before it), or reads
 * as nothing; the rows decide it when they meet it and note what it is. */
#ifndef REFLOW_ROW_MASKS_H
#define REFLOW_ROW_MASKS_H

#include "text_engine/plain_masks.h"
#include "text_engine/reflow_breaks.h"

/* Blocks of 64 bytes held, and sorted at a time. */
enum { REFLOW_ROW_BLOCKS = 64, REFLOW_ROW_AHEAD = 16 };

enum { REFLOW_ROW_WORDS, REFLOW_ROW_SPACY, REFLOW_ROW_HARD, REFLOW_ROW_FEEDS, REFLOW_ROW_SORTS };

typedef struct ReflowRowMasks {
    /* What the masks are of: null when there are none. */
    const Uint8 *bytes;
    Uint32 limit;
    Uint32 length;
    const ReflowBreaks *breaks;
    const Uint8 *font;
    PlainMasks64 sort;
    int bmi2; /* the rows take the shifts of BMI2 */
    /* The bytes [base, sorted_end) are sorted; the line that sorted_end is
     * in begins at line_start, and line_plain says whether it holds only
     * printable ASCII and spaces before sorted_end. */
    Uint32 base;
    Uint32 sorted_end;
    Uint32 line_start;
    int line_plain;
    /* The block after the last sorted reads as 0. */
    Uint64 rows[REFLOW_ROW_SORTS][REFLOW_ROW_BLOCKS + 1];
} ReflowRowMasks;

/* Nothing kept. */
static inline void reflow_row_masks_forget(ReflowRowMasks *masks) {
    masks->bytes = 0;
}

#endif
