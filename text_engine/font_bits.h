/* Bit lookups in the font tables, shared by the grid, text runs and layout.
 * Code points above U+FFFF have no entries: they are sized and drawn as
 * U+FFFD, so that nothing outside the font file is ever read. */
#ifndef FONT_BITS_H
#define FONT_BITS_H

#include "text_engine/charactron.h"

static inline Uint32 font_code(Sint32 cp)
{
    return (Uint32)cp > 0xFFFF ? 0xFFFDu : (Uint32)cp;
}

static inline int font_table_bit(const Uint8 *font, Uint32 table, Uint32 code)
{
    return (font[table + (code >> 3)] >> (code & 7)) & 1;
}

static inline int font_is_wide(const Uint8 *font, Sint32 cp)
{
    return font_table_bit(font, CHARACTRON_WIDE_TABLE, font_code(cp));
}

static inline int font_has_glyph(const Uint8 *font, Sint32 cp)
{
    return font_table_bit(font, CHARACTRON_PRESENCE_TABLE, font_code(cp));
}

#endif
