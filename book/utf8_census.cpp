/* Counting a book's UTF-8 sequences and stray bytes at memory speed on any
 * content. The lead byte table and the rule for a sequence are the
 * scanner's (text_engine/utf8_lead.h): a lead byte of 110xxxxx, 1110xxxx
 * or 11110xxx followed by as many 10xxxxxx bytes.
 *
 * Why the count needs no walk: the bytes after a lead that a sequence takes
 * are all continuation bytes, so no lead is ever inside another sequence and
 * the scanner reaches every lead. Each lead then counts on its own (one
 * sequence when its continuations follow), and every other high byte is
 * stray:
 *     stray = high bytes - bytes taken by sequences.
 * That is a sum over positions, which words of eight bytes or vectors of
 * sixteen take many at a time, looking at the three bytes after each. */
#include <string.h>

#include "book/text_encoding.h"
#include "platform/cpu.h"
#include "text_engine/utf8_lead.h"
#include "text_engine/vector_kinds.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define UTF8_CENSUS_SSE2 1
#elif defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define UTF8_CENSUS_NEON 1
#elif defined(__arm__) && defined(__linux__) && defined(__ARM_PCS_VFP) &&                          \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__) && !defined(__clang__)
/* Debian's armhf assumes no NEON, which most of its processors have: the
 * vectors are compiled for NEON all the same and taken when the kernel says
 * the processor has it, else the words. */
#define UTF8_CENSUS_NEON 1
#define UTF8_CENSUS_NEON_AT_RUN_TIME 1
#endif

#define CENSUS_ESC 0x1B
#define CENSUS_HIGH_BYTES 1
#define CENSUS_SHIFT_BYTES 2

static int census_shift_at(const Uint8 *bytes, size_t at, size_t length) {
    return bytes[at] == CENSUS_ESC || (bytes[at] == '~' && at + 1 < length && bytes[at + 1] == '{');
}

/* One step at bytes[at] (not ASCII): the bytes it takes. */
static size_t utf8_census_step(const Uint8 *bytes, size_t at, size_t length, Utf8Census *census) {
    int n = utf8_continuations(bytes[at]);
    if (n > 0 && length - at > (size_t)n) {
        int k = 1;
        while (k <= n && utf8_is_continuation(bytes[at + k]))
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
    Utf8Census census = {0, 0, 0};
    size_t at = 0;
    while (at < length) {
        if (bytes[at] < 0x80) {
            census.shifts += (size_t)census_shift_at(bytes, at, length);
            at++;
        } else {
            at += utf8_census_step(bytes, at, length, &census);
        }
    }
    return census;
}

/* The sums the fast kinds keep; stray bytes are high - taken at the end. */
typedef struct CensusSums {
    size_t high;
    size_t sequences;
    size_t taken;
    size_t shifts;
} CensusSums;

static Utf8Census census_of_sums(const CensusSums *sums) {
    Utf8Census census = {sums->sequences, sums->high - sums->taken, sums->shifts};
    return census;
}

/* Positions [from, to) of bytes[0, length), each on its own. */
static void census_positions(const Uint8 *bytes, size_t from, size_t to, size_t length,
                             CensusSums *sums) {
    for (size_t at = from; at < to; at++) {
        sums->shifts += (size_t)census_shift_at(bytes, at, length);
        if (bytes[at] < 0x80)
            continue;
        sums->high++;
        int n = utf8_continuations(bytes[at]);
        if (n <= 0 || length - at <= (size_t)n)
            continue;
        int k = 1;
        while (k <= n && utf8_is_continuation(bytes[at + k]))
            k++;
        if (k > n) {
            sums->sequences++;
            sums->taken += (size_t)n + 1;
        }
    }
}

/* ---- Words of eight bytes, on any target ----------------------------- */

static const Uint64 CENSUS_HIGH = 0x8080808080808080ull;
static const Uint64 CENSUS_LOW7 = 0x7F7F7F7F7F7F7F7Full;
static const Uint64 CENSUS_ONES = 0x0101010101010101ull;

static Uint64 census_load8(const Uint8 *at) {
    Uint64 word;
    memcpy(&word, at, 8);
    return word;
}

/* Bit 7 of each byte that is zero; exact, no borrow between bytes. */
static Uint64 census_zero_bytes(Uint64 x) {
    return ~(((x & CENSUS_LOW7) + CENSUS_LOW7) | x) & CENSUS_HIGH;
}

static Uint64 census_equal_bytes(Uint64 x, Uint8 c) {
    return census_zero_bytes(x ^ (CENSUS_ONES * c));
}

/* Shifting a word left by k moves bit 7 - k of every byte to its bit 7
 * (whatever the byte order), so bit 7 alone is read from each. */
static Uint64 census_continuation_bits(Uint64 x) {
    return x & ~(x << 1) & CENSUS_HIGH;
}

static int census_count(Uint64 bits) {
    return __builtin_popcountll(bits);
}

/* Stands for utf8_census_reference, eight positions at a time; the census
 * test holds it equal at every offset around the words. */
Utf8Census utf8_census_words(const Uint8 *bytes, size_t length) {
    CensusSums sums = {0, 0, 0, 0};
    size_t at = 0;
    /* Each position looks at up to three bytes after it. */
    while (length - at >= 8 + 3) {
        Uint64 w0 = census_load8(bytes + at);
        Uint64 esc = census_equal_bytes(w0, CENSUS_ESC);
        Uint64 tilde = census_equal_bytes(w0, '~');
        Uint64 high = w0 & CENSUS_HIGH;
        if ((high | esc | tilde) == 0) {
            at += 8;
            continue;
        }
        Uint64 w1 = census_load8(bytes + at + 1);
        sums.shifts += (size_t)census_count(esc | (tilde & census_equal_bytes(w1, '{')));
        if (high) {
            Uint64 c1 = census_continuation_bits(w1);
            Uint64 c2 = census_continuation_bits(census_load8(bytes + at + 2));
            Uint64 c3 = census_continuation_bits(census_load8(bytes + at + 3));
            Uint64 b6 = w0 << 1, b5 = w0 << 2, b4 = w0 << 3, b3 = w0 << 4;
            Uint64 two = high & b6 & ~b5 & c1;
            Uint64 three = high & b6 & b5 & ~b4 & c1 & c2;
            Uint64 four = high & b6 & b5 & b4 & ~b3 & c1 & c2 & c3;
            int n2 = census_count(two), n3 = census_count(three), n4 = census_count(four);
            sums.high += (size_t)census_count(high);
            sums.sequences += (size_t)(n2 + n3 + n4);
            sums.taken += (size_t)(2 * n2 + 3 * n3 + 4 * n4);
        }
        at += 8;
    }
    census_positions(bytes, at, length, length, &sums);
    return census_of_sums(&sums);
}

/* ---- Vectors of sixteen bytes ---------------------------------------- */

#if defined(UTF8_CENSUS_SSE2)

typedef struct CensusLanes {
    __m128i high, sequences, taken, shifts; /* counts per byte lane */
    int rounds;                             /* since the lanes were emptied */
} CensusLanes;

/* Through memory, as 32-bit x86 has no move of a 64-bit lane. */
static size_t census_lane_sum(__m128i lanes) {
    Uint64 sums[2];
    _mm_storeu_si128((__m128i *)sums, _mm_sad_epu8(lanes, _mm_setzero_si128()));
    return (size_t)(sums[0] + sums[1]);
}

static void census_clear_lanes(CensusLanes *lanes) {
    lanes->high = lanes->sequences = lanes->taken = lanes->shifts = _mm_setzero_si128();
    lanes->rounds = 0;
}

static void census_empty_lanes(CensusLanes *lanes, CensusSums *sums) {
    sums->high += census_lane_sum(lanes->high);
    sums->sequences += census_lane_sum(lanes->sequences);
    sums->taken += census_lane_sum(lanes->taken);
    sums->shifts += census_lane_sum(lanes->shifts);
    census_clear_lanes(lanes);
}

/* Sixteen positions at p (a lane gains at most 4 a round). With bit 7
 * flipped, bytes compare by their unsigned order as signed bytes. */
static void census_utf8_16(const Uint8 *p, CensusLanes *lanes) {
    __m128i x0 = _mm_loadu_si128((const __m128i *)p);
    __m128i c1 = _mm_cmplt_epi8(_mm_loadu_si128((const __m128i *)(p + 1)), _mm_set1_epi8(-64));
    __m128i c2 = _mm_cmplt_epi8(_mm_loadu_si128((const __m128i *)(p + 2)), _mm_set1_epi8(-64));
    __m128i c3 = _mm_cmplt_epi8(_mm_loadu_si128((const __m128i *)(p + 3)), _mm_set1_epi8(-64));
    __m128i flipped = _mm_xor_si128(x0, _mm_set1_epi8((char)0x80));
    __m128i from_c0 = _mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x3F));
    __m128i from_e0 = _mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x5F));
    __m128i from_f0 = _mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x6F));
    __m128i from_f8 = _mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x77));
    __m128i led = _mm_and_si128(_mm_andnot_si128(from_f8, from_c0), c1);
    __m128i short_of = _mm_or_si128(_mm_andnot_si128(c2, from_e0), _mm_andnot_si128(c3, from_f0));
    __m128i sequence = _mm_andnot_si128(short_of, led);
    /* 2, 3 or 4 bytes: the masks are -1 where set. */
    __m128i size = _mm_sub_epi8(_mm_sub_epi8(_mm_set1_epi8(2), from_e0), from_f0);
    lanes->high = _mm_sub_epi8(lanes->high, _mm_cmplt_epi8(x0, _mm_setzero_si128()));
    lanes->sequences = _mm_sub_epi8(lanes->sequences, sequence);
    lanes->taken = _mm_add_epi8(lanes->taken, _mm_and_si128(sequence, size));
}

static void census_shifts16(const Uint8 *p, CensusLanes *lanes) {
    __m128i x0 = _mm_loadu_si128((const __m128i *)p);
    __m128i x1 = _mm_loadu_si128((const __m128i *)(p + 1));
    __m128i shift = _mm_or_si128(_mm_cmpeq_epi8(x0, _mm_set1_epi8(CENSUS_ESC)),
                                 _mm_and_si128(_mm_cmpeq_epi8(x0, _mm_set1_epi8('~')),
                                               _mm_cmpeq_epi8(x1, _mm_set1_epi8('{'))));
    lanes->shifts = _mm_sub_epi8(lanes->shifts, shift);
}

/* What the 64 bytes at p hold: CENSUS_HIGH_BYTES, CENSUS_SHIFT_BYTES. */
static int census_look64(const Uint8 *p) {
    const __m128i esc = _mm_set1_epi8(CENSUS_ESC), tilde = _mm_set1_epi8('~');
    __m128i high = _mm_setzero_si128(), shift = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 16) {
        __m128i x = _mm_loadu_si128((const __m128i *)(p + i));
        high = _mm_or_si128(high, x);
        shift = _mm_or_si128(shift, _mm_or_si128(_mm_cmpeq_epi8(x, esc), _mm_cmpeq_epi8(x, tilde)));
    }
    return (_mm_movemask_epi8(high) ? CENSUS_HIGH_BYTES : 0) |
           (_mm_movemask_epi8(shift) ? CENSUS_SHIFT_BYTES : 0);
}

#elif defined(UTF8_CENSUS_NEON)

#if defined(UTF8_CENSUS_NEON_AT_RUN_TIME)
/* Only the vectors' functions, up to census_vectors, are NEON code. */
#pragma GCC push_options
#pragma GCC target("fpu=neon")
#include <arm_neon.h>
#endif

typedef struct CensusLanes {
    uint8x16_t high, sequences, taken, shifts;
    int rounds;
} CensusLanes;

static size_t census_lane_sum(uint8x16_t lanes) {
    uint64x2_t wide = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(lanes)));
    return (size_t)(vgetq_lane_u64(wide, 0) + vgetq_lane_u64(wide, 1));
}

static void census_clear_lanes(CensusLanes *lanes) {
    lanes->high = lanes->sequences = lanes->taken = lanes->shifts = vdupq_n_u8(0);
    lanes->rounds = 0;
}

static void census_empty_lanes(CensusLanes *lanes, CensusSums *sums) {
    sums->high += census_lane_sum(lanes->high);
    sums->sequences += census_lane_sum(lanes->sequences);
    sums->taken += census_lane_sum(lanes->taken);
    sums->shifts += census_lane_sum(lanes->shifts);
    census_clear_lanes(lanes);
}

static int census_any(uint8x16_t x) {
    uint64x2_t wide = vreinterpretq_u64_u8(x);
    return (vgetq_lane_u64(wide, 0) | vgetq_lane_u64(wide, 1)) != 0;
}

static uint8x16_t census_continuation(uint8x16_t x) {
    return vcltq_s8(vreinterpretq_s8_u8(x), vdupq_n_s8(-64));
}

static void census_utf8_16(const Uint8 *p, CensusLanes *lanes) {
    uint8x16_t x0 = vld1q_u8(p);
    uint8x16_t c1 = census_continuation(vld1q_u8(p + 1));
    uint8x16_t c2 = census_continuation(vld1q_u8(p + 2));
    uint8x16_t c3 = census_continuation(vld1q_u8(p + 3));
    uint8x16_t from_c0 = vcgeq_u8(x0, vdupq_n_u8(0xC0));
    uint8x16_t from_e0 = vcgeq_u8(x0, vdupq_n_u8(0xE0));
    uint8x16_t from_f0 = vcgeq_u8(x0, vdupq_n_u8(0xF0));
    uint8x16_t from_f8 = vcgeq_u8(x0, vdupq_n_u8(0xF8));
    uint8x16_t led = vandq_u8(vbicq_u8(from_c0, from_f8), c1);
    uint8x16_t short_of = vorrq_u8(vbicq_u8(from_e0, c2), vbicq_u8(from_f0, c3));
    uint8x16_t sequence = vbicq_u8(led, short_of);
    uint8x16_t size = vsubq_u8(vsubq_u8(vdupq_n_u8(2), from_e0), from_f0);
    lanes->high = vsubq_u8(lanes->high, vcgeq_u8(x0, vdupq_n_u8(0x80)));
    lanes->sequences = vsubq_u8(lanes->sequences, sequence);
    lanes->taken = vaddq_u8(lanes->taken, vandq_u8(sequence, size));
}

static void census_shifts16(const Uint8 *p, CensusLanes *lanes) {
    uint8x16_t x0 = vld1q_u8(p);
    uint8x16_t x1 = vld1q_u8(p + 1);
    uint8x16_t shift =
        vorrq_u8(vceqq_u8(x0, vdupq_n_u8(CENSUS_ESC)),
                 vandq_u8(vceqq_u8(x0, vdupq_n_u8('~')), vceqq_u8(x1, vdupq_n_u8('{'))));
    lanes->shifts = vsubq_u8(lanes->shifts, shift);
}

static int census_look64(const Uint8 *p) {
    uint8x16_t high = vdupq_n_u8(0), shift = vdupq_n_u8(0);
    for (int i = 0; i < 64; i += 16) {
        uint8x16_t x = vld1q_u8(p + i);
        high = vorrq_u8(high, vcgeq_u8(x, vdupq_n_u8(0x80)));
        shift = vorrq_u8(
            shift, vorrq_u8(vceqq_u8(x, vdupq_n_u8(CENSUS_ESC)), vceqq_u8(x, vdupq_n_u8('~'))));
    }
    return (census_any(high) ? CENSUS_HIGH_BYTES : 0) |
           (census_any(shift) ? CENSUS_SHIFT_BYTES : 0);
}

#endif

#if defined(UTF8_CENSUS_SSE2) || defined(UTF8_CENSUS_NEON)

/* A lane may gain 4 a round: 63 rounds stay within a byte. */
#define CENSUS_ROUNDS 63

/* Positions [at, length) added to sums, the vectors' part of the book. */
static void census_vectors_from(const Uint8 *bytes, size_t at, size_t length, CensusSums *sums) {
    CensusLanes lanes;
    census_clear_lanes(&lanes);
    /* Each position looks at up to three bytes after it. */
    while (length >= 64 + 3 && at <= length - (64 + 3)) {
        int holds = census_look64(bytes + at);
        if (holds) {
            if (lanes.rounds > CENSUS_ROUNDS - 4)
                census_empty_lanes(&lanes, sums);
            for (int i = 0; i < 64 && (holds & CENSUS_SHIFT_BYTES); i += 16)
                census_shifts16(bytes + at + i, &lanes);
            for (int i = 0; i < 64 && (holds & CENSUS_HIGH_BYTES); i += 16)
                census_utf8_16(bytes + at + i, &lanes);
            lanes.rounds += 4;
        }
        at += 64;
    }
    while (length >= 16 + 3 && at <= length - (16 + 3)) {
        if (lanes.rounds >= CENSUS_ROUNDS)
            census_empty_lanes(&lanes, sums);
        census_shifts16(bytes + at, &lanes);
        census_utf8_16(bytes + at, &lanes);
        lanes.rounds++;
        at += 16;
    }
    census_empty_lanes(&lanes, sums);
    census_positions(bytes, at, length, length, sums);
}

/* Stands for utf8_census_reference, sixteen positions at a time, each part
 * of the count only over the 64 bytes that hold what it counts; the census
 * test holds it equal at every offset around the vectors. */
static Utf8Census census_vectors(const Uint8 *bytes, size_t length) {
    CensusSums sums = {0, 0, 0, 0};
    census_vectors_from(bytes, 0, length, &sums);
    return census_of_sums(&sums);
}

#if defined(UTF8_CENSUS_NEON_AT_RUN_TIME)
#pragma GCC pop_options

Utf8Census utf8_census_vectors(const Uint8 *bytes, size_t length) {
    return cpu_has_neon() ? census_vectors(bytes, length) : utf8_census_words(bytes, length);
}
#else
Utf8Census utf8_census_vectors(const Uint8 *bytes, size_t length) {
    return census_vectors(bytes, length);
}
#endif

#else

Utf8Census utf8_census_vectors(const Uint8 *bytes, size_t length) {
    return utf8_census_words(bytes, length);
}

#endif

/* ---- Wider vectors, where the processor has them ---------------------- */

#if defined(UTF8_CENSUS_SSE2) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#define CENSUS_AVX2 __attribute__((target("avx2")))

typedef struct CensusLanes32 {
    __m256i high, sequences, taken, shifts;
    int rounds;
} CensusLanes32;

CENSUS_AVX2 static void census_clear_lanes32(CensusLanes32 *lanes) {
    lanes->high = lanes->sequences = lanes->taken = lanes->shifts = _mm256_setzero_si256();
    lanes->rounds = 0;
}

CENSUS_AVX2 static size_t census_lane_sum32(__m256i lanes) {
    Uint64 sums[4];
    _mm256_storeu_si256((__m256i *)sums, _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
    return (size_t)(sums[0] + sums[1] + sums[2] + sums[3]);
}

CENSUS_AVX2 static void census_empty_lanes32(CensusLanes32 *lanes, CensusSums *sums) {
    sums->high += census_lane_sum32(lanes->high);
    sums->sequences += census_lane_sum32(lanes->sequences);
    sums->taken += census_lane_sum32(lanes->taken);
    sums->shifts += census_lane_sum32(lanes->shifts);
    census_clear_lanes32(lanes);
}

/* census_utf8_16 over 32 positions. */
CENSUS_AVX2 static void census_utf8_32(const Uint8 *p, CensusLanes32 *lanes) {
    const __m256i below = _mm256_set1_epi8(-64);
    __m256i x0 = _mm256_loadu_si256((const __m256i *)p);
    __m256i c1 = _mm256_cmpgt_epi8(below, _mm256_loadu_si256((const __m256i *)(p + 1)));
    __m256i c2 = _mm256_cmpgt_epi8(below, _mm256_loadu_si256((const __m256i *)(p + 2)));
    __m256i c3 = _mm256_cmpgt_epi8(below, _mm256_loadu_si256((const __m256i *)(p + 3)));
    __m256i flipped = _mm256_xor_si256(x0, _mm256_set1_epi8((char)0x80));
    __m256i from_c0 = _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(0x3F));
    __m256i from_e0 = _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(0x5F));
    __m256i from_f0 = _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(0x6F));
    __m256i from_f8 = _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(0x77));
    __m256i led = _mm256_and_si256(_mm256_andnot_si256(from_f8, from_c0), c1);
    __m256i short_of =
        _mm256_or_si256(_mm256_andnot_si256(c2, from_e0), _mm256_andnot_si256(c3, from_f0));
    __m256i sequence = _mm256_andnot_si256(short_of, led);
    __m256i size = _mm256_sub_epi8(_mm256_sub_epi8(_mm256_set1_epi8(2), from_e0), from_f0);
    lanes->high = _mm256_sub_epi8(lanes->high, _mm256_cmpgt_epi8(_mm256_setzero_si256(), x0));
    lanes->sequences = _mm256_sub_epi8(lanes->sequences, sequence);
    lanes->taken = _mm256_add_epi8(lanes->taken, _mm256_and_si256(sequence, size));
}

CENSUS_AVX2 static void census_shifts32(const Uint8 *p, CensusLanes32 *lanes) {
    __m256i x0 = _mm256_loadu_si256((const __m256i *)p);
    __m256i x1 = _mm256_loadu_si256((const __m256i *)(p + 1));
    __m256i shift = _mm256_or_si256(_mm256_cmpeq_epi8(x0, _mm256_set1_epi8(CENSUS_ESC)),
                                    _mm256_and_si256(_mm256_cmpeq_epi8(x0, _mm256_set1_epi8('~')),
                                                     _mm256_cmpeq_epi8(x1, _mm256_set1_epi8('{'))));
    lanes->shifts = _mm256_sub_epi8(lanes->shifts, shift);
}

CENSUS_AVX2 static int census_look64_32(const Uint8 *p) {
    __m256i a = _mm256_loadu_si256((const __m256i *)p);
    __m256i b = _mm256_loadu_si256((const __m256i *)(p + 32));
    const __m256i esc = _mm256_set1_epi8(CENSUS_ESC), tilde = _mm256_set1_epi8('~');
    __m256i shift =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, esc), _mm256_cmpeq_epi8(a, tilde)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(b, esc), _mm256_cmpeq_epi8(b, tilde)));
    return (_mm256_movemask_epi8(_mm256_or_si256(a, b)) ? CENSUS_HIGH_BYTES : 0) |
           (_mm256_movemask_epi8(shift) ? CENSUS_SHIFT_BYTES : 0);
}

/* Stands for utf8_census_reference as utf8_census_vectors does, with 32
 * positions a vector; the census test holds it equal at every offset. */
CENSUS_AVX2 static Utf8Census census_avx2(const Uint8 *bytes, size_t length) {
    CensusSums sums = {0, 0, 0, 0};
    CensusLanes32 lanes;
    census_clear_lanes32(&lanes);
    size_t at = 0;
    while (length >= 64 + 3 && at <= length - (64 + 3)) {
        int holds = census_look64_32(bytes + at);
        if (holds) {
            if (lanes.rounds > CENSUS_ROUNDS - 2)
                census_empty_lanes32(&lanes, &sums);
            for (int i = 0; i < 64 && (holds & CENSUS_SHIFT_BYTES); i += 32)
                census_shifts32(bytes + at + i, &lanes);
            for (int i = 0; i < 64 && (holds & CENSUS_HIGH_BYTES); i += 32)
                census_utf8_32(bytes + at + i, &lanes);
            lanes.rounds += 2;
        }
        at += 64;
    }
    census_empty_lanes32(&lanes, &sums);
    census_vectors_from(bytes, at, length, &sums);
    return census_of_sums(&sums);
}

static int census_has_avx2(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_has_avx2() && vectors_allowed() >= VECTORS_256;
    return has;
}

Utf8Census utf8_census_wide(const Uint8 *bytes, size_t length) {
    if (census_has_avx2())
        return census_avx2(bytes, length);
    if (vectors_allowed() >= VECTORS_128)
        return utf8_census_vectors(bytes, length);
    return utf8_census_words(bytes, length);
}

const char *utf8_census_kind(void) {
    return census_has_avx2() ? "avx2" : vectors_allowed() >= VECTORS_128 ? "sse2" : "swar";
}

#else

Utf8Census utf8_census_wide(const Uint8 *bytes, size_t length) {
    return utf8_census_vectors(bytes, length);
}

const char *utf8_census_kind(void) {
#if defined(UTF8_CENSUS_NEON_AT_RUN_TIME)
    return cpu_has_neon() ? "neon" : "swar";
#elif defined(UTF8_CENSUS_NEON)
    return "neon";
#else
    return "swar";
#endif
}

#endif

Utf8Census utf8_census(const Uint8 *bytes, size_t length) {
    return utf8_census_wide(bytes, length);
}

int utf8_verdict(Utf8Census census) {
    return census.stray == 0 || census.stray <= census.sequences / UTF8_STRAY_RATIO;
}
