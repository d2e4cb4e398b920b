/* Byte classes, 64 bytes at a time: by the two tables byte by byte
 * anywhere, and on x86-64 by byte shuffles of SSSE3 or AVX2, which look up
 * 16 or 32 bytes' entries at once. */
#include "app/find/find_classes.h"

#include <string.h>

#include "platform/cpu.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FIND_CLASSES_X86 1
#endif

// A byte is in the class when low[byte & 15] and high[byte >> 4] share a bit. Each bit stands for
// a group of high nibbles that take the same set of low nibbles: with members 0x41 and 0x61, rows
// 4 and 6 both hold only low nibble 1, so they share bit 0, and high[4], high[6] and low[1] become
// 1.
void find_class_make(FindClass *cls, const Uint8 *members, Uint8 bits) {
    Uint16 lows[16] = {0};
    Uint16 groups[8] = {0};
    int count = 0;
    memset(cls, 0, sizeof *cls);
    for (int b = 0; b < 256; b++)
        if (members[b] & bits)
            lows[b >> 4] |= (Uint16)(1 << (b & 15));
    for (int high = 0; high < 16; high++) {
        if (lows[high] == 0)
            continue;
        int group = 0;
        while (group < count && groups[group] != lows[high])
            group++;
        if (group == count) {
            // Eight bits allow eight distinct rows. Merging a further one widens the class to
            // bytes outside members but drops none, so a hit may be false; find_candidate tests
            // the exact classes again.
            if (count == 8)
                group = 7; /* merged into the last group */
            else
                count++;
        }
        groups[group] |= lows[high];
        cls->high[high] |= (Uint8)(1 << group);
    }
    for (int group = 0; group < count; group++)
        for (int low = 0; low < 16; low++)
            if (groups[group] & (1 << low))
                cls->low[low] |= (Uint8)(1 << group);
}

// Bit k of the result is set when bytes[k + i] is in classes[i] for every i below count, so 63 +
// count bytes must be readable.
static Uint64 find_block_portable(const Uint8 *bytes, const FindClass *classes, int count) {
    Uint64 found = 0;
    for (int k = 0; k < 64; k++) {
        Uint64 in = 1;
        for (int i = 0; i < count; i++)
            in &= (Uint64)find_class_has(&classes[i], bytes[k + i]);
        found |= in << k;
    }
    return found;
}

#if FIND_CLASSES_X86
__attribute__((target("ssse3"))) static inline Uint32 find_class16(const Uint8 *bytes,
                                                                   const FindClass *cls) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i block = _mm_loadu_si128((const __m128i *)bytes);
    __m128i low = _mm_and_si128(block, nibble);
    // The shift works on 16-bit lanes, so the mask also clears bits that came from the
    // neighbouring byte.
    __m128i high = _mm_and_si128(_mm_srli_epi16(block, 4), nibble);
    __m128i in = _mm_and_si128(_mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)cls->low), low),
                               _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)cls->high), high));
    // The comparison marks bytes outside the class; inverting it also sets the upper 16 bits,
    // which the mask removes.
    return ~(Uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(in, _mm_setzero_si128())) & 0xFFFF;
}

__attribute__((target("ssse3"))) static Uint64
find_block_ssse3(const Uint8 *bytes, const FindClass *classes, int count) {
    Uint64 found = 0;
    for (int k = 0; k < 64; k += 16) {
        Uint64 in = find_class16(bytes + k, &classes[0]);
        // Loading i bytes further on lines up the test of a following byte with the bit of the
        // first one.
        for (int i = 1; i < count; i++)
            in &= find_class16(bytes + k + i, &classes[i]);
        found |= in << k;
    }
    return found;
}

__attribute__((target("avx2"))) static inline Uint32 find_class32(const Uint8 *bytes,
                                                                  const FindClass *cls) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i block = _mm256_loadu_si256((const __m256i *)bytes);
    __m256i low = _mm256_and_si256(block, nibble);
    __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
    // The AVX2 shuffle looks up within each 128-bit half, so both halves need the whole table.
    __m256i lows = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)cls->low));
    __m256i highs = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)cls->high));
    __m256i in = _mm256_and_si256(_mm256_shuffle_epi8(lows, low), _mm256_shuffle_epi8(highs, high));
    return ~(Uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, _mm256_setzero_si256()));
}

__attribute__((target("avx2"))) static Uint64 find_block_avx2(const Uint8 *bytes,
                                                              const FindClass *classes, int count) {
    Uint64 low = find_class32(bytes, &classes[0]), high = find_class32(bytes + 32, &classes[0]);
    for (int i = 1; i < count; i++) {
        low &= find_class32(bytes + i, &classes[i]);
        high &= find_class32(bytes + 32 + i, &classes[i]);
    }
    return low | high << 32;
}
#endif

// NULL means that the variant is not built in or that this processor cannot run it.
FindBlock find_block_variant(int which) {
    switch (which) {
    case FIND_BLOCK_PORTABLE:
        return find_block_portable;
#if FIND_CLASSES_X86
    case FIND_BLOCK_SSSE3:
        return cpu_has_ssse3() ? find_block_ssse3 : NULL;
    case FIND_BLOCK_AVX2:
        return cpu_has_avx2() ? find_block_avx2 : NULL;
#endif
    default:
        return NULL;
    }
}

static FindBlock find_block_current;

// Tries variants from the highest number down and keeps the first available one for later calls.
FindBlock find_block_chosen(void) {
    for (int which = FIND_BLOCK_VARIANTS - 1; which >= 0 && !find_block_current; which--)
        find_block_current = find_block_variant(which);
    return find_block_current;
}

// Replaces the kept choice; NULL makes the next find_block_chosen choose afresh.
void find_block_choose(FindBlock block) {
    find_block_current = block;
}
