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

#endif
