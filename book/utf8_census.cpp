/* Counting a book's UTF-8 sequences and stray bytes, at memory speed for the
 * ASCII that most books are made of. The lead byte table and the rule for a
 * sequence are the scanner's (text_engine/utf8_scanner.cpp): a lead byte of
 * 110xxxxx, 1110xxxx or 11110xxx followed by as many 10xxxxxx bytes. */
#include <string.h>

#include "book/text_encoding.h"

/* Continuation bytes after a lead byte, or -1 for a byte that leads nothing. */
static int utf8_continuations(Uint8 lead) {
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    return -1;
}

/* One step at bytes[at] (not ASCII): the bytes it takes. */
static size_t utf8_census_step(const Uint8 *bytes, size_t at, size_t length, Utf8Census *census) {
    int n = utf8_continuations(bytes[at]);
    if (n > 0 && length - at > (size_t)n) {
        int k = 1;
        while (k <= n && (bytes[at + k] & 0xC0) == 0x80)
            k++;
        if (k > n) {
            census->sequences++;
            return (size_t)n + 1;
        }
    }
    census->stray++;
    return 1;
}

Utf8Census utf8_census_reference(const Uint8 *bytes, size_t length) {
    Utf8Census census = {0, 0};
    size_t at = 0;
    while (at < length) {
        if (bytes[at] < 0x80)
            at++;
        else
            at += utf8_census_step(bytes, at, length, &census);
    }
    return census;
}

/* Stands for utf8_census_reference: a 16-byte block without a high bit is
 * passed over at once, any other block byte by byte; the census test holds
 * the two equal at every offset around the blocks. */
Utf8Census utf8_census(const Uint8 *bytes, size_t length) {
    const Uint64 HIGH = 0x8080808080808080ull;
    Utf8Census census = {0, 0};
    size_t at = 0;
    while (at < length) {
        if (length - at >= 16) {
            Uint64 a, b;
            memcpy(&a, bytes + at, 8);
            memcpy(&b, bytes + at + 8, 8);
            if (((a | b) & HIGH) == 0) {
                at += 16;
                continue;
            }
        }
        size_t stop = length - at < 16 ? length : at + 16;
        while (at < stop) {
            if (bytes[at] < 0x80) {
                at++;
                continue;
            }
            /* The common three-byte sequence (CJK text), read as one word. */
            if (length - at >= 4) {
                Uint32 word =
                    (Uint32)bytes[at] | (Uint32)bytes[at + 1] << 8 | (Uint32)bytes[at + 2] << 16;
                if ((word & 0xC0C0F0u) == 0x8080E0u) {
                    census.sequences++;
                    at += 3;
                    continue;
                }
            }
            at += utf8_census_step(bytes, at, length, &census);
        }
    }
    return census;
}

int utf8_verdict(Utf8Census census) {
    return census.stray == 0 || census.stray <= census.sequences / UTF8_STRAY_RATIO;
}
