/* What find compares: the units of a book's bytes and their keys.
 *
 * A unit is a well-formed UTF-8 sequence as the scanner reads it (lead byte
 * and continuation bytes by the rules of text_engine/utf8_lead.h, no test
 * for overlong forms), or else a single stray byte. Any other byte begins a unit; a continuation
 * byte begins one only when no lead byte within the three before it covers
 * it, so units can be told from a few bytes around any offset.
 *
 * The key of a unit is its code point's key from the tables that
 * tools/find_key_table.py writes at build time from the Unicode data Debian
 * ships (simple case folding; white space as U+0020; in the loose table
 * accents taken off), a code point above U+10FFFF is its own key, and a stray
 * byte b is FIND_KEY_STRAY | b, which no code point has. */
#ifndef APP_FIND_KEYS_H
#define APP_FIND_KEYS_H

#include <SDL.h>

#include "text_engine/utf8_lead.h"

#define FIND_KEY_BLOCK 128
#define FIND_KEY_BLOCKS (0x110000 / FIND_KEY_BLOCK)
#define FIND_KEY_SPACE 0x20u
#define FIND_KEY_NONE 0x3FFFFFu /* a unit never met: skipped */
#define FIND_KEY_STRAY 0x200000u

enum { FIND_EXACT = 0, FIND_LOOSE = 1 };

extern const char find_unicode_version[];
extern const Uint16 find_key_index[2][FIND_KEY_BLOCKS];
extern const Sint32 find_key_deltas[][FIND_KEY_BLOCK];

static inline Uint32 find_key(Uint32 cp, int table) {
    if (cp >= 0x110000)
        return cp;
    return cp + (Uint32)find_key_deltas[find_key_index[table][cp >> 7]][cp & 127];
}

static inline int find_continuation(Uint8 byte) {
    return utf8_is_continuation(byte);
}

/* The unit at offset at, which must begin one: its code point (or
 * FIND_KEY_STRAY | byte) and, through size, its length. */
static inline Uint32 find_unit(const Uint8 *bytes, Uint32 length, Uint32 at, Uint32 *size) {
    Uint8 lead = bytes[at];
    int n = utf8_continuations(lead);
    *size = 1;
    if (n == 0)
        return lead;
    if (n < 0 || length - at <= (Uint32)n)
        return FIND_KEY_STRAY | lead;
    Uint32 cp = utf8_lead_bits(lead, n);
    for (int k = 1; k <= n; k++) {
        if (!find_continuation(bytes[at + k]))
            return FIND_KEY_STRAY | lead;
        cp = cp << 6 | (bytes[at + k] & 0x3F);
    }
    *size = (Uint32)n + 1;
    return cp;
}

/* The start of the unit that holds the byte at offset at. */
static inline Uint32 find_unit_start(const Uint8 *bytes, Uint32 length, Uint32 at) {
    if (!find_continuation(bytes[at]))
        return at;
    for (Uint32 back = 1; back <= 3 && back <= at; back++) {
        Uint8 byte = bytes[at - back];
        if (find_continuation(byte))
            continue;
        Uint32 size;
        find_unit(bytes, length, at - back, &size);
        return size > back ? at - back : at;
    }
    return at;
}

#endif
