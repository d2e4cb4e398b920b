/* The UTF-8 scanner: lenient, stateless, one code point per call.
 *
 * A candidate sequence is a lead byte and the continuation bytes its row
 * promises (text_engine/utf8_lead.h); bytes that make no candidate are
 * passed over one at a time. */
#include <SDL.h>

#include "text_engine/charactron.h"
#include "text_engine/utf8_lead.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"

/* The continuation bytes of a candidate of n + 1 bytes at start, or -1 when
 * no row matches there (too few bytes before end, or a byte not 10xxxxxx). */
static inline int utf8_match(const Uint8 *bytes, Uint32 start, Uint32 end) {
    int n = utf8_continuations(bytes[start]);
    if (n < 0 || end - start <= (Uint32)n)
        return -1;
    for (int k = 1; k <= n; k++)
        if (!utf8_is_continuation(bytes[start + k]))
            return -1;
    return n;
}

static inline Uint32 utf8_value(const Uint8 *bytes, Uint32 start, int n) {
    Uint32 value = utf8_lead_bits(bytes[start], n);
    for (int k = 1; k <= n; k++)
        value = value << 6 | (bytes[start + k] & 0x3F);
    return value;
}

Sint32 utf8_next(const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    /* Bytes passed over are not consumed until a code point or a dropped
     * character follows them, so *pos is written only then. */
    Uint32 start = *pos;
    for (;;) {
        if (start >= end)
            return -1;
        if (bytes[start] < 0x80) {
            *pos = start + 1;
            return bytes[start];
        }
        int n = utf8_match(bytes, start, end);
        if (n < 0) {
            start++;
            continue;
        }
        Uint32 value = utf8_value(bytes, start, n);
        start += (Uint32)n + 1;
        *pos = start;
        if (value > 0xFFFF)
            utf8_warn(value);
        if (!utf8_dropped(value))
            return (Sint32)value;
    }
}
