/* The UTF-8 scanner: lenient, stateless, one code point per call.
 *
 * A candidate sequence matches one row of this table, its bytes accumulated
 * first byte highest:
 *   n  bytes  mask        pattern
 *   0  1      0x80        0x00        0xxxxxxx
 *   1  2      0xE0C0      0xC080      110xxxxx 10xxxxxx
 *   2  3      0xF0C0C0    0xE08080    1110xxxx 10xxxxxx 10xxxxxx
 *   3  4      0xF8C0C0C0  0xF0808080  11110xxx 10xxxxxx 10xxxxxx 10xxxxxx
 * Each row's mask fixes the lead byte's high bits, so the lead byte alone
 * tells which row can match: UTF8_CONTINUATIONS holds that row's n, or -1 for
 * a byte no row accepts as a lead (a continuation byte, 0xF8..0xFF). */
#include <SDL.h>

#include "text_engine/charactron.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"

static constexpr Uint32 UTF8_MASK[4] = {0x80, 0xE0C0, 0xF0C0C0, 0xF8C0C0C0};
static constexpr Uint32 UTF8_PATTERN[4] = {0x00, 0xC080, 0xE08080, 0xF0808080};

static constexpr int utf8_row_of(unsigned lead) {
    for (int n = 0; n < 4; n++) {
        Uint32 lead_mask = UTF8_MASK[n] >> (8 * n);
        Uint32 lead_pattern = UTF8_PATTERN[n] >> (8 * n);
        if ((lead & lead_mask) == lead_pattern)
            return n;
    }
    return -1;
}

struct Utf8LeadTable {
    Sint8 continuations[256];
};

static constexpr Utf8LeadTable utf8_lead_table() {
    Utf8LeadTable table = {};
    for (unsigned b = 0; b < 256; b++)
        table.continuations[b] = (Sint8)utf8_row_of(b);
    return table;
}

static constexpr Utf8LeadTable UTF8_LEADS = utf8_lead_table();

/* The continuation bytes of a candidate of n + 1 bytes at start, or -1 when
 * no row matches there (too few bytes before end, or a byte not 10xxxxxx). */
static inline int utf8_match(const Uint8 *bytes, Uint32 start, Uint32 end) {
    int n = UTF8_LEADS.continuations[bytes[start]];
    if (n < 0 || end - start <= (Uint32)n)
        return -1;
    for (int k = 1; k <= n; k++)
        if ((bytes[start + k] & 0xC0) != 0x80)
            return -1;
    return n;
}

static inline Uint32 utf8_value(const Uint8 *bytes, Uint32 start, int n) {
    Uint32 value = bytes[start] & (0x3Fu >> n);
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
