/* The masks of chapter_masks.h. Every variant takes the same two tests of a
 * byte: equal to the break, and at most 0x20 for the byte after it (loaded
 * one byte on). The words take eight bytes at a time without a carry between
 * bytes: for a byte b,
 *     b == brk    when ((b ^ brk) & 0x7F) + 0x7F and (b ^ brk) leave bit 7 clear
 *     b <= 0x20   when bit 7 of b is clear and (b | 0x80) - 0x21 clears it
 * and the bits 7 of the eight bytes are gathered by a multiplication. */
#include "book/chapter_masks.h"

#include <string.h>

#include "platform/cpu.h"
#include "text_engine/vector_kinds.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CHAPTER_MASKS_X86 1
#endif

static Uint64 chapter_masks_reference(const Uint8 *bytes, Uint32 blocks, Uint8 brk, int every,
                                      Uint64 *rows) {
    Uint64 summary = 0;
    for (Uint32 k = 0; k < blocks; k++) {
        Uint64 row = 0;
        for (int i = 0; i < 64; i++) {
            const Uint8 *at = bytes + 64 * k + i;
            if (at[0] == brk && (every || at[1] <= 0x20))
                row |= (Uint64)1 << i;
        }
        rows[k] = row;
        summary |= (Uint64)(row != 0) << k;
    }
    return summary;
}

static Uint64 chapter_load64(const Uint8 *bytes) {
    Uint64 word;
    memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

#define CHAPTER_LOW7 0x7F7F7F7F7F7F7F7Full
#define CHAPTER_HIGH 0x8080808080808080ull
#define CHAPTER_ONES 0x0101010101010101ull

/* Bit 7 of each byte gathered into bits 0..7, byte 0 into bit 0. */
static Uint64 chapter_gather(Uint64 high) {
    return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

static Uint64 chapter_masks_words(const Uint8 *bytes, Uint32 blocks, Uint8 brk, int every,
                                  Uint64 *rows) {
    const Uint64 breaks = CHAPTER_ONES * brk;
    Uint64 summary = 0;
    for (Uint32 k = 0; k < blocks; k++) {
        Uint64 row = 0;
        for (int i = 0; i < 64; i += 8) {
            Uint64 x = chapter_load64(bytes + 64 * k + i) ^ breaks;
            Uint64 equal = ~(((x & CHAPTER_LOW7) + CHAPTER_LOW7) | x) & CHAPTER_HIGH;
            if (!every) {
                Uint64 next = chapter_load64(bytes + 64 * k + i + 1);
                equal &= ~next & ~((next | CHAPTER_HIGH) - CHAPTER_ONES * 0x21);
            }
            row |= chapter_gather(equal) << i;
        }
        rows[k] = row;
        summary |= (Uint64)(row != 0) << k;
    }
    return summary;
}

#if CHAPTER_MASKS_X86

/* 16 bytes: breaks, and unless every those before a byte at most 0x20
 * (signed, the bytes 0x80 and above are below 0x21 too: they are taken out
 * by the unsigned minimum's test instead). */
static inline Uint32 chapter_masks16(const Uint8 *at, __m128i breaks, int every) {
    __m128i block = _mm_loadu_si128((const __m128i *)at);
    Uint32 equal = (Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(block, breaks));
    if (every)
        return equal;
    __m128i next = _mm_loadu_si128((const __m128i *)(at + 1));
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(next, _mm_set1_epi8(0x20)), next);
    return equal & (Uint32)_mm_movemask_epi8(low);
}

static Uint64 chapter_masks_sse2(const Uint8 *bytes, Uint32 blocks, Uint8 brk, int every,
                                 Uint64 *rows) {
    const __m128i breaks = _mm_set1_epi8((char)brk);
    Uint64 summary = 0;
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        Uint64 row = (Uint64)chapter_masks16(bytes, breaks, every) |
                     (Uint64)chapter_masks16(bytes + 16, breaks, every) << 16 |
                     (Uint64)chapter_masks16(bytes + 32, breaks, every) << 32 |
                     (Uint64)chapter_masks16(bytes + 48, breaks, every) << 48;
        rows[k] = row;
        summary |= (Uint64)(row != 0) << k;
    }
    return summary;
}

__attribute__((target("avx2"))) static inline Uint64 chapter_masks32(const Uint8 *at,
                                                                     __m256i breaks, int every) {
    __m256i block = _mm256_loadu_si256((const __m256i *)at);
    Uint64 equal = (Uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, breaks));
    if (every)
        return equal;
    __m256i next = _mm256_loadu_si256((const __m256i *)(at + 1));
    __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(next, _mm256_set1_epi8(0x20)), next);
    return equal & (Uint32)_mm256_movemask_epi8(low);
}

__attribute__((target("avx2"))) static Uint64
chapter_masks_avx2(const Uint8 *bytes, Uint32 blocks, Uint8 brk, int every, Uint64 *rows) {
    const __m256i breaks = _mm256_set1_epi8((char)brk);
    Uint64 summary = 0;
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        Uint64 row = chapter_masks32(bytes, breaks, every) |
                     chapter_masks32(bytes + 32, breaks, every) << 32;
        rows[k] = row;
        summary |= (Uint64)(row != 0) << k;
    }
    return summary;
}

__attribute__((target("avx512bw"))) static Uint64
chapter_masks_avx512(const Uint8 *bytes, Uint32 blocks, Uint8 brk, int every, Uint64 *rows) {
    const __m512i breaks = _mm512_set1_epi8((char)brk);
    const __m512i space = _mm512_set1_epi8(0x20);
    Uint64 summary = 0;
    for (Uint32 k = 0; k < blocks; k++, bytes += 64) {
        __m512i block = _mm512_loadu_si512((const void *)bytes);
        Uint64 row = _mm512_cmpeq_epi8_mask(block, breaks);
        if (!every) {
            __m512i next = _mm512_loadu_si512((const void *)(bytes + 1));
            row &= _mm512_cmple_epu8_mask(next, space);
        }
        rows[k] = row;
        summary |= (Uint64)(row != 0) << k;
    }
    return summary;
}

#endif

ChapterMasks chapter_masks_variant(int which) {
    switch (which) {
    case CHAPTER_MASKS_REFERENCE:
        return chapter_masks_reference;
    case CHAPTER_MASKS_WORDS:
        return chapter_masks_words;
#if CHAPTER_MASKS_X86
    case CHAPTER_MASKS_SSE2:
        return chapter_masks_sse2;
    case CHAPTER_MASKS_AVX2:
        return cpu_has_avx2() ? chapter_masks_avx2 : NULL;
    case CHAPTER_MASKS_AVX512:
        return cpu_has_avx512bw() ? chapter_masks_avx512 : NULL;
#endif
    default:
        return NULL;
    }
}

const char *chapter_masks_name(int which) {
    static const char *const names[CHAPTER_MASKS_VARIANTS] = {"reference", "words", "sse2", "avx2",
                                                              "avx512"};
    return which >= 0 && which < CHAPTER_MASKS_VARIANTS ? names[which] : "none";
}

static int chapter_masks_kind = -1;

int chapter_masks_chosen_kind(void) {
    if (chapter_masks_kind < 0) {
        /* The kinds of vectors of each variant, as vectors_allowed counts
         * them. */
        static const int widths[CHAPTER_MASKS_VARIANTS] = {VECTORS_PORTABLE, VECTORS_PORTABLE,
                                                           VECTORS_128, VECTORS_256, VECTORS_512};
        int which = CHAPTER_MASKS_VARIANTS - 1;
        while (which > 0 && (!chapter_masks_variant(which) || widths[which] > vectors_allowed()))
            which--;
        chapter_masks_kind = which;
    }
    return chapter_masks_kind;
}

ChapterMasks chapter_masks_chosen(void) {
    return chapter_masks_variant(chapter_masks_chosen_kind());
}
