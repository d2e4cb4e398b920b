#include "book/utf16_decode.h"

#include <string.h>

#include "platform/cpu.h"
#include "text_engine/vector_kinds.h"

#if defined(__SSE2__)
#include <emmintrin.h>
const char UTF16_DECODE_KIND[] = "sse2";
#elif defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define UTF16_DECODE_NEON 1
const char UTF16_DECODE_KIND[] = "neon";
#else
const char UTF16_DECODE_KIND[] = "none";
#endif

static Uint32 utf16_unit(const Uint8 *at, int big) {
    return big ? (Uint32)at[0] << 8 | at[1] : (Uint32)at[1] << 8 | at[0];
}

/* Whether utf16_threes takes the three-byte characters of any 32 bytes. */
static int utf16_threes_taken(void);

static Uint8 *utf16_put3(Uint8 *to, Uint32 u) {
    to[0] = (Uint8)(0xE0 | u >> 12);
    to[1] = (Uint8)(0x80 | (u >> 6 & 0x3F));
    to[2] = (Uint8)(0x80 | (u & 0x3F));
    return to + 3;
}

/* One character at in[at] (n - at >= 2): the bytes taken, or 0 to wait for
 * the low half of a surrogate pair that the next call brings. */
static size_t utf16_character(const Uint8 *in, size_t at, size_t n, int big, int last,
                              Uint8 **out) {
    Uint8 *to = *out;
    Uint32 u = utf16_unit(in + at, big);
    size_t taken = 2;
    if (u < 0x80) {
        *to++ = (Uint8)u;
    } else if (u < 0x800) {
        *to++ = (Uint8)(0xC0 | u >> 6);
        *to++ = (Uint8)(0x80 | (u & 0x3F));
    } else if (u < 0xD800 || u >= 0xE000) {
        to = utf16_put3(to, u);
    } else if (u < 0xDC00 && n - at < 4 && !last) {
        return 0;
    } else {
        Uint32 low = u < 0xDC00 && n - at >= 4 ? utf16_unit(in + at + 2, big) : 0;
        if (low >= 0xDC00 && low < 0xE000) {
            Uint32 c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            *to++ = (Uint8)(0xF0 | c >> 18);
            *to++ = (Uint8)(0x80 | (c >> 12 & 0x3F));
            *to++ = (Uint8)(0x80 | (c >> 6 & 0x3F));
            *to++ = (Uint8)(0x80 | (c & 0x3F));
            taken = 4;
        } else {
            /* Half a pair: the converter refuses it, and the unit stays whole. */
            *to++ = in[at];
            *to++ = in[at + 1];
        }
    }
    *out = to;
    return taken;
}

/* Characters from at on: the three-byte ones (CJK, kana, Hangul) in a loop
 * of their own (where the vectors of utf16_threes do not take them), then
 * one character of another kind, after which the vectors may take over
 * again; stops before ASCII. */
static size_t utf16_characters(const Uint8 *in, size_t at, size_t n, int big, int last, Uint8 **out,
                               int *waiting) {
    Uint8 *to = *out;
    while (n - at >= 2 && !(utf16_threes_taken() && n - at >= 32)) {
        Uint32 u = utf16_unit(in + at, big);
        if (u < 0x800 || (u >= 0xD800 && u < 0xE000))
            break;
        to = utf16_put3(to, u);
        at += 2;
    }
    if (n - at >= 2 && utf16_unit(in + at, big) >= 0x80) {
        size_t taken = utf16_character(in, at, n, big, last, &to);
        *waiting = taken == 0;
        at += taken;
    }
    *out = to;
    return at;
}

static size_t utf16_finish(const Uint8 *in, size_t at, size_t n, int last, Uint8 *to, Uint8 *out,
                           size_t *written) {
    /* An odd byte at the end of the book is passed through. */
    if (n - at == 1 && last)
        *to++ = in[at++];
    *written = (size_t)(to - out);
    return at;
}

size_t utf16_convert_units(const Uint8 *in, size_t n, int big, int last, Uint8 *out,
                           size_t *written) {
    Uint8 *to = out;
    size_t at = 0;
    while (n - at >= 2) {
        size_t taken = utf16_character(in, at, n, big, last, &to);
        if (taken == 0)
            break;
        at += taken;
    }
    return utf16_finish(in, at, n, last, to, out, written);
}

/* Eight units at in, when all are ASCII: their bytes written to out, 1. */
static int utf16_ascii8(const Uint8 *in, int big, Uint8 *out) {
#if defined(__SSE2__)
    __m128i units = _mm_loadu_si128((const __m128i *)in);
    if (big)
        units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16((short)0xFF80)),
                                          _mm_setzero_si128())) != 0xFFFF)
        return 0;
    _mm_storel_epi64((__m128i *)out, _mm_packus_epi16(units, units));
    return 1;
#elif defined(UTF16_DECODE_NEON)
    uint16x8_t units = vreinterpretq_u16_u8(vld1q_u8(in));
    if (big)
        units = vreinterpretq_u16_u8(vrev16q_u8(vreinterpretq_u8_u16(units)));
    uint16x8_t high = vandq_u16(units, vdupq_n_u16(0xFF80));
    uint64x2_t any = vreinterpretq_u64_u16(high);
    if ((vgetq_lane_u64(any, 0) | vgetq_lane_u64(any, 1)) != 0)
        return 0;
    vst1_u8(out, vmovn_u16(units));
    return 1;
#else
    /* In memory order, each unit's high byte must be 0 and its low byte
     * below 0x80, whatever the host's byte order. */
    static const Uint8 LITTLE[8] = {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF};
    static const Uint8 BIG[8] = {0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80};
    Uint64 a, b, mask;
    memcpy(&a, in, 8);
    memcpy(&b, in + 8, 8);
    memcpy(&mask, big ? BIG : LITTLE, 8);
    if (((a | b) & mask) != 0)
        return 0;
    for (int i = 0; i < 8; i++)
        out[i] = in[2 * i + (big ? 1 : 0)];
    return 1;
#endif
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

/* Sixteen units at a time while all of them are three-byte characters: each
 * unit widened to 32 bits, its three bytes made in place, and four units'
 * twelve bytes gathered by a shuffle. The bytes taken; *out moves on. */
__attribute__((target("avx2"))) static size_t utf16_threes_avx2(const Uint8 *in, size_t n, int big,
                                                                Uint8 **out) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                          0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i low6 = _mm256_set1_epi32(0x3F), mark = _mm256_set1_epi32(0x80);
    Uint8 *to = *out;
    size_t at = 0;
    while (n - at >= 32) {
        __m256i units = _mm256_loadu_si256((const __m256i *)(in + at));
        if (big)
            units = _mm256_shuffle_epi8(units, swap);
        __m256i from_800 =
            _mm256_cmpeq_epi16(_mm256_max_epu16(units, _mm256_set1_epi16(0x800)), units);
        __m256i surrogate =
            _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16((short)0xF800)),
                               _mm256_set1_epi16((short)0xD800));
        const unsigned threes =
            (unsigned)_mm256_movemask_epi8(_mm256_andnot_si256(surrogate, from_800));
        /* Of sixteen that are not all such, the ones before the first that
         * is not: made as the others, the bytes after theirs left for the
         * characters after them to write over. */
        const unsigned first_other =
            threes == 0xFFFFFFFFu ? 16 : (unsigned)__builtin_ctz(~threes) / 2;
        if (first_other == 0)
            break;
        for (int half = 0; half < 2; half++) {
            __m256i u = _mm256_cvtepu16_epi32(half ? _mm256_extracti128_si256(units, 1)
                                                   : _mm256_castsi256_si128(units));
            __m256i b0 = _mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0));
            __m256i b1 = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), low6), mark);
            __m256i b2 = _mm256_or_si256(_mm256_and_si256(u, low6), mark);
            __m256i bytes = _mm256_or_si256(
                b0, _mm256_or_si256(_mm256_slli_epi32(b1, 8), _mm256_slli_epi32(b2, 16)));
            bytes = _mm256_shuffle_epi8(bytes, gather);
            _mm_storeu_si128((__m128i *)to, _mm256_castsi256_si128(bytes));
            _mm_storeu_si128((__m128i *)(to + 12), _mm256_extracti128_si256(bytes, 1));
            to += 24;
        }
        if (first_other < 16) {
            to -= 3 * (16 - first_other);
            at += 2 * first_other;
            break;
        }
        at += 32;
    }
    *out = to;
    return at;
}

static int utf16_has_avx2(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_has_avx2() && vectors_allowed() >= VECTORS_256;
    return has;
}

static size_t utf16_threes(const Uint8 *in, size_t n, int big, Uint8 **out) {
    return utf16_has_avx2() ? utf16_threes_avx2(in, n, big, out) : 0;
}

static int utf16_threes_taken(void) {
    return utf16_has_avx2();
}

#else

static int utf16_threes_taken(void) {
    return 0;
}

static size_t utf16_threes(const Uint8 *in, size_t n, int big, Uint8 **out) {
    (void)in;
    (void)n;
    (void)big;
    (void)out;
    return 0;
}

#endif

/* Stands for utf16_convert_units: eight ASCII units at a time through the
 * vectors, sixteen three-byte characters at a time where the processor has
 * AVX2 and the others in a loop of their own; the decoding test holds
 * book_decode equal to book_decode_iconv over every unit and pair. */
size_t utf16_convert(const Uint8 *in, size_t n, int big, int last, Uint8 *out, size_t *written) {
    Uint8 *to = out;
    size_t at = 0;
    int waiting = 0;
    while (!waiting && n - at >= 2) {
        while (n - at >= 16 && utf16_ascii8(in + at, big, to)) {
            at += 16;
            to += 8;
        }
        at += utf16_threes(in + at, n - at, big, &to);
        while (n - at >= 2 && utf16_unit(in + at, big) < 0x80) {
            *to++ = in[at + (big ? 1 : 0)];
            at += 2;
        }
        at = utf16_characters(in, at, n, big, last, &to, &waiting);
    }
    return utf16_finish(in, at, n, last, to, out, written);
}
