/* The UTF-8 lead-byte rules, once for every reader of UTF-8 in the program:
 * the scanner, the census, find, the caption and the text typed at a prompt.
 *
 *   lead byte   continuations  value bits of the lead
 *   0xxxxxxx    0              7
 *   110xxxxx    1              5
 *   1110xxxx    2              4
 *   11110xxx    3              3
 *   10xxxxxx    -1             (a continuation byte leads nothing)
 *   11111xxx    -1             (0xF8..0xFF lead nothing)
 *
 * A sequence is its lead and as many continuation bytes. These are the
 * scanner's lenient rules: overlong forms, surrogates and leads up to 0xF7
 * are sequences here, and a reader that must hand out well-formed UTF-8 (the
 * caption) tests the value on top of them.
 *
 *   int n = utf8_continuations(bytes[at]);     // -1, 0, 1, 2 or 3
 *   Uint32 value = utf8_lead_bits(bytes[at], n);
 *   ... value = value << 6 | (bytes[at + k] & 0x3F) for each continuation
 *   size_t size = utf8_encode(code_point, out); // 1 to 4 bytes, no NUL */
#ifndef TEXT_ENGINE_UTF8_LEAD_H
#define TEXT_ENGINE_UTF8_LEAD_H

#include <stddef.h>

#include <SDL.h>

struct Utf8LeadTable {
    Sint8 continuations[256];
};

static constexpr int utf8_lead_row(unsigned lead) {
    return lead < 0x80   ? 0
           : lead < 0xC0 ? -1
           : lead < 0xE0 ? 1
           : lead < 0xF0 ? 2
           : lead < 0xF8 ? 3
                         : -1;
}

static constexpr Utf8LeadTable utf8_lead_table() {
    Utf8LeadTable table = {};
    for (unsigned b = 0; b < 256; b++)
        table.continuations[b] = (Sint8)utf8_lead_row(b);
    return table;
}

inline constexpr Utf8LeadTable UTF8_LEADS = utf8_lead_table();

/* The continuation bytes a sequence led by lead takes, or -1 when lead
 * leads no sequence. */
static inline int utf8_continuations(Uint8 lead) {
    return UTF8_LEADS.continuations[lead];
}

static inline int utf8_is_continuation(Uint8 byte) {
    return (byte & 0xC0) == 0x80;
}

/* The code point's bits that a lead of n continuations carries. */
static inline Uint32 utf8_lead_bits(Uint8 lead, int n) {
    return lead & (0x7Fu >> (n + (n > 0)));
}

/* The well-formed character at text, which ends in a NUL: its bytes (1 to
 * 4) with its value in *value, by the lead-byte rules and a Unicode scalar
 * value in its shortest form; 0 for a byte that begins none. */
static inline size_t utf8_well_formed(const Uint8 *text, Uint32 *value) {
    static const Uint32 SHORTEST[4] = {0, 0x80, 0x800, 0x10000};
    int n = utf8_continuations(text[0]);
    if (n < 0)
        return 0;
    Uint32 code = utf8_lead_bits(text[0], n);
    for (int i = 1; i <= n; i++) {
        if (!utf8_is_continuation(text[i]))
            return 0;
        code = code << 6 | (text[i] & 0x3F);
    }
    if (code < SHORTEST[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *value = code;
    return (size_t)n + 1;
}

/* Writes code_point (at most 0x1FFFFF) as UTF-8 to out; returns its bytes,
 * 1 to 4. No NUL is written. */
static inline size_t utf8_encode(Uint32 code_point, char out[4]) {
    if (code_point < 0x80) {
        out[0] = (char)code_point;
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = (char)(0xC0 | code_point >> 6);
        out[1] = (char)(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = (char)(0xE0 | code_point >> 12);
        out[1] = (char)(0x80 | ((code_point >> 6) & 0x3F));
        out[2] = (char)(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | code_point >> 18);
    out[1] = (char)(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = (char)(0x80 | (code_point & 0x3F));
    return 4;
}

#endif
