/* Text runs over printable ASCII, for callers that have seen every byte of
 * the range: measuring such a run needs no scan. */
#ifndef TEXT_RUN_ASCII_H
#define TEXT_RUN_ASCII_H

#include "text_engine/charactron.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"

/* Whether every printable ASCII code point measures one cell, whether the
 * font has its glyph or it falls back to U+FFFD. */
static inline int text_run_ascii_narrow(const Uint8 *font) {
    return font_ascii_narrow(font) &&
           !font_table_bit(font, CHARACTRON_WIDE_TABLE, FONT_REPLACEMENT);
}

/* Whether charactron_putrun on bytes 0x20..0x7E only counts them: when
 * measuring, with a font that measures them all one cell (narrow is
 * text_run_ascii_narrow of the context's font). */
static inline int charactron_putrun_counts(const Charactron *ctx, int narrow) {
    return charactron_measuring(ctx) && narrow;
}

/* charactron_putrun for a range [*pos, end) that holds only bytes 0x20..0x7E. */
static inline int charactron_putrun_ascii(Charactron *ctx, const Uint8 *bytes, Uint32 *pos,
                                          Uint32 end, int narrow) {
    if (!charactron_putrun_counts(ctx, narrow))
        return charactron_putrun(ctx, bytes, pos, end);
    int cells = (int)(end - *pos);
    *pos = end;
    charactron_advance(ctx, cells);
    return cells;
}

#endif
