/* The scanner's warning for a code point above U+FFFF, "WARNING octet=%d\n"
 * on the standard error stream. While the warnings are held they gather in a
 * buffer and go out together, the same bytes in the same order, so that a
 * book full of such characters is not written out one line per call. */
#ifndef UTF8_WARNINGS_H
#define UTF8_WARNINGS_H

#include <SDL.h>

/* Holds the warnings until the matching release; holds nest. Whoever holds
 * them writes nothing else to the standard error stream meanwhile. */
void utf8_warnings_hold(void);
void utf8_warnings_release(void);

void utf8_warn(Uint32 value);

/* utf8_warn for each of count values in turn, each above 0xFFFF and at
 * most 0x1FFFFF, as the scanner decodes them. */
void utf8_warn_each(const Uint32 *values, int count);

/* Silences the warnings until the matching unsilence (they nest): for passes
 * that read a text through the scanner for something other than its layout,
 * whose decoding the layout's own warnings do not include. */
void utf8_warnings_silence(void);
void utf8_warnings_unsilence(void);

/* While held: the count of bytes of warnings written so far, as a mark; and
 * the warnings between two marks written once more, when they are still in
 * the buffer. Returns 0, or -1 (nothing written) when they are not. */
Uint64 utf8_warnings_mark(void);
int utf8_warnings_repeat(Uint64 from, Uint64 to);

#endif
