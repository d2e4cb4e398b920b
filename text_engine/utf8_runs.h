/* Fast paths of the UTF-8 scanner for the engine's hot loops. A byte below
 * 0x80 is a whole sequence that utf8_next would return as it stands, so the
 * loops may take such bytes themselves and leave every other byte to
 * utf8_next; what they see is exactly what the scanner would give them. */
#ifndef UTF8_RUNS_H
#define UTF8_RUNS_H

#include <string.h>

#include "text_engine/byte_masks.h"
#include "text_engine/charactron.h"

/* The code points the scanner passes over: no-break space, zero width space,
 * zero width joiner and the byte order mark. */
static inline int utf8_dropped(Uint32 value) {
    return value == 0xA0 || value == 0x200B || value == 0x200D || value == 0xFEFF;
}

/* utf8_next, with the commonest sequences taken without a call: ASCII, and
 * well-formed three-byte sequences (most of CJK) that are not dropped (an
 * overlong E0 82 A0 is U+00A0 too). Everything else goes to the scanner. */
static inline Sint32 utf8_next_inline(const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    Uint32 at = *pos;
    if (at < end && bytes[at] < 0x80) {
        *pos = at + 1;
        return bytes[at];
    }
    if (at < end && end - at >= 4) {
        /* The three bytes as one word, first byte lowest: 1110xxxx 10xxxxxx 10xxxxxx. */
        Uint32 word;
        memcpy(&word, bytes + at, sizeof word);
        word = SDL_SwapLE32(word);
        if ((word & 0xC0C0F0) == 0x8080E0) {
            Uint32 value = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
            if (!utf8_dropped(value)) {
                *pos = at + 3;
                return (Sint32)value;
            }
        }
    }
    return utf8_next(bytes, pos, end);
}

/* The code point of a well-formed three-byte sequence at bytes that the
 * scanner returns as a word character (not below U+0080, not dropped), or 0.
 * Four bytes must be readable. */
static inline Uint32 utf8_word_char3(const Uint8 *bytes) {
    /* The three bytes as one word, first byte lowest: 1110xxxx 10xxxxxx 10xxxxxx. */
    Uint32 word;
    memcpy(&word, bytes, sizeof word);
    word = SDL_SwapLE32(word);
    if ((word & 0xC0C0F0) != 0x8080E0)
        return 0;
    Uint32 value = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
    /* U+2010..U+FEFE, most of what comes this way, holds no dropped character. */
    if (value - 0x2010 < 0xFEFF - 0x2010)
        return value;
    return value < 0x80 || utf8_dropped(value) ? 0 : value;
}

/* The number of bytes from at, before end, that lie in floor + 1 .. 0x7E:
 * printable ASCII code points above floor, each its own code point. Whole
 * blocks go through byte_masks_run (see byte_masks.h), the rest byte by byte. */
static inline Uint32 utf8_ascii_run(const Uint8 *bytes, Uint32 at, Uint32 end, Uint8 floor) {
    Uint32 from = at;
    while (end - at >= BYTE_MASKS_RUN_BLOCK) {
        Uint32 inside = byte_masks_run(bytes + at, floor);
        if (inside < BYTE_MASKS_RUN_BLOCK)
            return at - from + inside;
        at += BYTE_MASKS_RUN_BLOCK;
    }
    while (at < end && bytes[at] > floor && bytes[at] < 0x7F)
        at++;
    return at - from;
}

/* The 64 bytes from bytes sorted for plain text: bit i of masks[sort] set
 * when byte i is of that sort (BYTE_MASKS_WORDS: 0x21..0x7E, a character
 * that utf8_next returns as it stands; spaces; line feeds; tabs and
 * carriage returns). */
static inline void utf8_plain_masks64(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    byte_masks_plain64(bytes, masks);
}

#endif
