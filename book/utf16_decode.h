/* UTF-16 to UTF-8 without a call per character: runs of ASCII eight units
 * at a time with the target's vectors, the rest unit by unit. */
#ifndef UTF16_DECODE_H
#define UTF16_DECODE_H

#include <SDL.h>
#include <stddef.h>

/* Converts bytes in[0, n) of UTF-16 (big-endian when big) into out, which
 * has room for 2 * n + 4 bytes, as the system's converter does: a unit that
 * is a surrogate without its other half is passed through as its two
 * bytes, and an odd byte at the end as itself. Returns the bytes taken: all
 * of them unless last is 0 and they end inside a character, which the next
 * call is to begin with. *written is set to the bytes written. */
size_t utf16_convert(const Uint8 *in, size_t n, int big, int last, Uint8 *out, size_t *written);

/* The same, one unit at a time: what the vectors stand for. */
size_t utf16_convert_units(const Uint8 *in, size_t n, int big, int last, Uint8 *out,
                           size_t *written);

/* "sse2", "neon" or "none": how runs of ASCII are taken. */
extern const char UTF16_DECODE_KIND[];

#endif
