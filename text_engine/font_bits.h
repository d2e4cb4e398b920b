/* Bit lookups in the font tables, shared by the grid, text runs and layout.
 * Code points above U+FFFF have no entries: they are sized and drawn as
 * U+FFFD, so that nothing outside the font file is ever read. */
#ifndef FONT_BITS_H
#define FONT_BITS_H

#include <string.h>

#include "text_engine/charactron.h"

/* The glyph drawn for a code point the font lacks. */
#define FONT_REPLACEMENT 0xFFFDu

static inline Uint32 font_code(Sint32 cp) {
    return (Uint32)cp > 0xFFFF ? FONT_REPLACEMENT : (Uint32)cp;
}

static inline int font_table_bit(const Uint8 *font, Uint32 table, Uint32 code) {
    return (font[table + (code >> 3)] >> (code & 7)) & 1;
}

static inline int font_is_wide(const Uint8 *font, Sint32 cp) {
    return font_table_bit(font, CHARACTRON_WIDE_TABLE, font_code(cp));
}

static inline int font_has_glyph(const Uint8 *font, Sint32 cp) {
    return font_table_bit(font, CHARACTRON_PRESENCE_TABLE, font_code(cp));
}

/* Whether every printable ASCII code point, U+0020..U+007E, is narrow: then
 * the hot loops may count such characters one cell each without a lookup.
 * Their wide bits are bytes 4..14 and the low 7 bits of byte 15. */
static inline int font_ascii_narrow(const Uint8 *font) {
    Uint64 low;
    Uint32 high;
    memcpy(&low, font + CHARACTRON_WIDE_TABLE + 4, sizeof low);
    memcpy(&high, font + CHARACTRON_WIDE_TABLE + 12, sizeof high);
    return low == 0 && (SDL_SwapLE32(high) & 0x7FFFFFFFu) == 0;
}

#endif
