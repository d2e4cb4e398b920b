/* Whether an ASCII quotation mark opens or closes, read back from it to the
 * nearest curly quotation mark or paragraph start (reflow_quotes.h). Only
 * the marks since then matter: each '"' turns the state over, U+201C leaves
 * it open and U+201D closed, and a paragraph starts closed. The bytes are
 * read back a block at a time, up to the last that may be such a mark or a
 * break. */
#include "text_engine/reflow_quotes.h"

#include <string.h>

/* Where the reading back may stop among the REFLOW_QUOTES_BLOCK bytes at
 * at (the byte before them readable too): one more than the index of the
 * last of them that may be a '"', a 0x9C or 0x9D (the last byte of U+201C
 * or U+201D among them) or a control character below 0x0E (line feed, form
 * feed, carriage return), or 0 when none of them is. Sixteen at a time with
 * SSE2, a 0x9C or 0x9D only after 0x80; else eight by 64-bit SWAR (held
 * equal by reflow_quotes_swar_test), which may also take a byte just after
 * one of them for one. */
#if defined(__SSE2__) && !defined(LECTOV_BYTE_MASKS_SWAR)
#include <emmintrin.h>
#define REFLOW_QUOTES_BLOCK 16u
static inline Uint32 reflow_quotes_last_stop(const Uint8 *at) {
    const __m128i v = _mm_loadu_si128((const __m128i *)at);
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i before = _mm_loadu_si128((const __m128i *)(at - 1));
    const __m128i curly = _mm_and_si128(
        _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8((char)0xFE)), _mm_set1_epi8((char)0x9C)),
        _mm_cmpeq_epi8(before, _mm_set1_epi8((char)0x80)));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x0D)), v);
    const Uint32 stops =
        (Uint32)_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, curly), control));
    return stops ? 32 - (Uint32)__builtin_clz(stops) : 0;
}
#else
#define REFLOW_QUOTES_BLOCK 8u
static inline Uint32 reflow_quotes_last_stop(const Uint8 *at) {
    const Uint64 ones = 0x0101010101010101ull;
    Uint64 word;
    memcpy(&word, at, sizeof word);
    word = SDL_SwapLE64(word);
    const Uint64 quote = word ^ ones * '"', curly = (word & ones * 0xFE) ^ ones * 0x9C;
    const Uint64 stops =
        (((quote - ones) & ~quote) | ((curly - ones) & ~curly) | ((word - ones * 0x0E) & ~word)) &
        ones * 0x80;
    return stops ? 8 - (Uint32)(__builtin_clzll(stops) >> 3) : 0;
}
#endif

int reflow_quote_opens(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                       const ReflowBreaks *breaks, Uint32 at, ReflowQuotes *memo) {
    if (memo->at == at)
        return memo->opens;
    /* Whether a quotation is open just after the place read back to, and
     * how many '"' lie between there and at. */
    int open = 0;
    Uint32 turns = 0;
    Uint32 k = at;
    for (;;) {
        while (k > REFLOW_QUOTES_BLOCK) {
            const Uint32 last = reflow_quotes_last_stop(bytes + k - REFLOW_QUOTES_BLOCK);
            if (last != 0) {
                k -= REFLOW_QUOTES_BLOCK - last;
                break;
            }
            k -= REFLOW_QUOTES_BLOCK;
        }
        if (k == 0)
            break;
        const Uint8 byte = bytes[k - 1];
        if (byte == '"') {
            if (memo->at == k - 1) {
                open = memo->opens;
                break;
            }
            turns++;
        } else if ((byte == 0x9C || byte == 0x9D) && k >= 3 && bytes[k - 2] == 0x80 &&
                   bytes[k - 3] == 0xE2) {
            open = byte == 0x9C; /* U+201C or U+201D */
            break;
        } else if (byte == '\f') {
            break;
        } else if ((byte == '\n' || byte == '\r') &&
                   reflow_read_as(font, bytes, length, breaks, k, byte) == '\n') {
            break;
        }
        k--;
    }
    const int opens = !(open ^ (int)(turns & 1));
    memo->at = at;
    memo->opens = opens;
    return opens;
}
