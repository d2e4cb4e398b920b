/* The UTF-8 scanner: lenient, stateless, one code point per call. */
#include <SDL.h>
#include <cstdio>

#include "text_engine/charactron.h"

/* Row n matches a lead byte and n continuation bytes, accumulated first byte
 * highest: 0xxxxxxx, 110xxxxx 10xxxxxx, 1110xxxx 10xxxxxx 10xxxxxx, ... */
static const Uint32 UTF8_MASK[4] = {0x80, 0xE0C0, 0xF0C0C0, 0xF8C0C0C0};
static const Uint32 UTF8_PATTERN[4] = {0x00, 0xC080, 0xE08080, 0xF0808080};

static inline int utf8_dropped(Uint32 value) {
    return value == 0xA0 || value == 0x200B || value == 0x200D || value == 0xFEFF;
}

Sint32 utf8_next(const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    Uint32 skip = 0;
    for (;;) {
        Uint32 start = *pos + skip;
        /* Row 0 on its own, as most text is ASCII; the loop below then
         * matches only sequences of two bytes or more. */
        if (start < end && bytes[start] < 0x80) {
            *pos = start + 1;
            return bytes[start];
        }
        Uint32 acc = 0;
        int n = 0;
        for (; n < 4; n++) {
            if (start + n >= end)
                break;
            acc = acc << 8 | bytes[start + n];
            if ((acc & UTF8_MASK[n]) == UTF8_PATTERN[n])
                break;
        }
        if (n == 4 || start + n >= end) {
            if (start >= end)
                return -1;
            skip++;
            continue;
        }
        Uint32 value = (acc >> (8 * n)) & (0x3Fu >> n);
        for (int k = n - 1; k >= 0; k--)
            value = value << 6 | ((acc >> (8 * k)) & 0x3F);
        *pos = start + n + 1;
        if (value > 0xFFFF)
            fprintf(stderr, "WARNING octet=%d\n", (int)value);
        if (utf8_dropped(value)) {
            skip = 0;
            continue;
        }
        return (Sint32)value;
    }
}
