/* The cells of each code point U+0000..U+FFFF as the layout's fast paths see
 * it, derived once from a font's wide and presence tables. */
#ifndef WIDTH_CLASS_H
#define WIDTH_CLASS_H

#include "text_engine/charactron.h"

#include <stdint.h>

/* One byte per code point:
 *   1 or 2  a character that every way of sizing it (the layout's counted
 *           width, a measured run, charactron_putc) gives these cells: one
 *           the font has a glyph for, or one it lacks where its own wide bit
 *           and U+FFFD's are both clear;
 *   0       anything else: the code points below U+0021 (separators and
 *           controls), the characters the scanner drops, and a missing
 *           glyph sized differently by the three; left to the step-by-step
 *           path. */
#define WIDTH_CLASS_OTHER 0

/* After the 65,536 classes come 65,536 more, indexed by the first two bytes
 * of a sequence 1110xxxx 10xxxxxx 10xxxxxx read as a 16-bit number, lead
 * byte lowest: the class that all 64 code points beginning so share, or
 * WIDTH_CLASS_MIXED when they differ or it is 0 (and for every index not of
 * that form). MIXED is more than a line's cells, so that a sum of classes
 * that holds one is more than any line has left. */
#define WIDTH_CLASS_BLOCKS 0x10000
#define WIDTH_CLASS_MIXED 0x80

/* Then, on targets of 64-bit words (whose layout takes runs of CJK by them),
 * the same for each quarter of those blocks (16 code points), indexed by the
 * first three bytes of the sequence read as a number, lead byte lowest, with
 * all but bits 4 and 5 of the third byte cleared: the index &
 * WIDTH_CLASS_QUARTER_BITS. Only the indexes of that form are set. */
#if UINTPTR_MAX > 0xFFFFFFFFu
#define WIDTH_CLASS_HAS_QUARTERS 1
#define WIDTH_CLASS_QUARTERS 0x20000
#define WIDTH_CLASS_QUARTER_BITS 0x30FFFFu
#define WIDTH_CLASS_PAIRS (WIDTH_CLASS_QUARTERS + WIDTH_CLASS_QUARTER_BITS + 1)
#else
#define WIDTH_CLASS_HAS_QUARTERS 0
#define WIDTH_CLASS_PAIRS 0x20000
#endif

/* Last, 65,536 classes indexed by any two bytes read as a 16-bit number,
 * first byte lowest: the cells of a character beginning with them as far as
 * those two bytes tell, for text of sequences of every length.
 *   first byte below 0x80      the class of that byte's code point
 *   10xxxxxx                   0 (no character begins there)
 *   110xxxxx                   the class of the code point of the two, taking
 *                              the second's low six bits whatever it is
 *   1110xxxx                   the block's (as above, the second's low six
 *                              bits taken), WIDTH_CLASS_MIXED for a block of
 *                              mixed classes: the third byte decides
 *   11110xxx                   U+FFFD's class, the cells of the glyph drawn
 *                              for a character above U+FFFF; 0 after F0 for
 *                              a second byte 1000xxxx (an overlong form)
 *   11111xxx                   the class of that byte's code point
 * Four bytes more are kept after them, so that a 32-bit load at any index
 * stays inside the table. */
#define WIDTH_CLASS_SIZE (WIDTH_CLASS_PAIRS + 0x10000 + 4)

/* Derives the table for font afresh; the grid calls it when it opens on a
 * font, so a font's tables must not change while a grid is open on it.
 * Returns null when font is null. */
const Uint8 *width_class_derive(const Uint8 *font);

/* The table derived for font, deriving it if none is held. */
const Uint8 *width_class_table(const Uint8 *font);

#endif
