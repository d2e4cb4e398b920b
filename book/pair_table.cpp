#include "book/pair_table.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "platform/cpu.h"
#include "text_engine/vector_kinds.h"

/* Stateless encodings whose characters are one or two bytes, with longer
 * ones rare: the converter's answer for a byte or a pair alone is then its
 * answer for that byte or pair anywhere in a book. */
static const char *const PAIR_ENCODINGS[] = {
    "GB18030", "GBK",   "CP936",       "GB2312", "EUC-CN", "BIG5", "CP950", "SHIFT_JIS",
    "SJIS",    "CP932", "WINDOWS-31J", "EUC-JP", "EUC-KR", "UHC",  "CP949", "EUC-TW",
};

static int pair_table_known(const char *encoding) {
    for (const char *name : PAIR_ENCODINGS)
        if (strcasecmp(encoding, name) == 0)
            return 1;
    return 0;
}

/* The converter's answer for in[0, n) alone, from its initial state. */
static void pair_table_entry(OsConverter *converter, const Uint8 *bytes, size_t n, Uint8 entry[4]) {
    char in[2], out[16];
    memcpy(in, bytes, n);
    const char *from = in;
    size_t left = n, room = sizeof out;
    char *to = out;
    os_convert(converter, NULL, NULL, NULL, NULL);
    size_t result = os_convert(converter, &from, &left, &to, &room);
    size_t made = sizeof out - room;
    memset(entry, 0, 4);
    if (result != (size_t)-1 && left == 0 && made >= 1 && made <= 3) {
        memcpy(entry, out, made);
        entry[3] = (Uint8)made;
    } else if (result == (size_t)-1 && errno == EILSEQ && from == in && made == 0) {
        entry[3] = PAIR_PASS;
    } else if (result == (size_t)-1 && errno == EINVAL && from == in && made == 0 && n == 1) {
        entry[3] = PAIR_LEAD;
    } else {
        entry[3] = PAIR_CONVERTER;
    }
}

size_t pair_table_index(const Uint8 *two) {
    Uint16 index;
    memcpy(&index, two, 2);
    return index;
}

static size_t pair_table_index_of(int lead, int trail) {
    Uint8 two[2] = {(Uint8)lead, (Uint8)trail};
    return pair_table_index(two);
}

static int pair_table_floor(const PairTable *table) {
    int floor = 4;
    for (int b = 0; b < 256; b++) {
        if (table->single[b][3] == PAIR_CONVERTER)
            floor = 1;
        if (table->single[b][3] != PAIR_LEAD)
            continue;
        for (int t = 0; t < 256; t++) {
            Uint8 kind = table->pairs[pair_table_index_of(b, t)][3];
            if (kind == PAIR_CONVERTER)
                floor = 1;
            else if (kind == 1 && floor > 2)
                floor = 2;
        }
    }
    return floor;
}

int pair_table_make(PairTable *table, const char *encoding) {
    memset(table, 0, sizeof *table);
    if (!pair_table_known(encoding))
        return -1;
    table->converter = os_converter_open(encoding);
    table->pairs = (Uint8(*)[4])calloc(256 * 256, 4);
    if (!table->converter || !table->pairs) {
        pair_table_free(table);
        return -1;
    }
    table->ascii = 1;
    for (int b = 0; b < 256; b++) {
        Uint8 byte = (Uint8)b;
        pair_table_entry(table->converter, &byte, 1, table->single[b]);
        if (b < 0x80 && (table->single[b][3] != 1 || table->single[b][0] != b))
            table->ascii = 0;
        for (int t = 0; t < 256; t++) {
            Uint8 pair[2] = {byte, (Uint8)t};
            Uint8 *entry = table->pairs[pair_table_index_of(b, t)];
            if (table->single[b][3] == PAIR_LEAD)
                pair_table_entry(table->converter, pair, 2, entry);
            else
                entry[3] = PAIR_NO_LEAD;
        }
    }
    table->floor_quarters = pair_table_floor(table);
    return 0;
}

void pair_table_free(PairTable *table) {
    os_converter_close(table->converter);
    free(table->pairs);
    memset(table, 0, sizeof *table);
}

/* What the converter makes of the characters at in[at]: up to a window of
 * bytes, copied first so that a page vanishing under the book faults in our
 * own copy. The bytes taken, or 0 to wait for the rest of a character. */
#define PAIR_WINDOW 16

static size_t pair_table_by_converter(const PairTable *table, const Uint8 *in, size_t n, int last,
                                      Uint8 **out) {
    char window[PAIR_WINDOW];
    size_t size = n < PAIR_WINDOW ? n : PAIR_WINDOW;
    memcpy(window, in, size);
    const char *from = window;
    size_t left = size, room = 4 * size + 4;
    char *to = (char *)*out;
    os_convert(table->converter, NULL, NULL, NULL, NULL);
    size_t result = os_convert(table->converter, &from, &left, &to, &room);
    *out = (Uint8 *)to;
    /* glibc's UHC refuses some pairs only after it has read them, pointing
     * at the byte after; as for any refusal, the byte pointed at is passed
     * through. */
    if (from > window && result == (size_t)-1 && errno == EILSEQ && from < window + size) {
        *(*out)++ = (Uint8)*from;
        return (size_t)(from - window) + 1;
    }
    if (from > window)
        return (size_t)(from - window);
    if (result == (size_t)-1 && errno == EINVAL && size == n && !last)
        return 0;
    /* Refused, or cut short by the end of the book: passed through. */
    *(*out)++ = in[0];
    return 1;
}

/* One character at in[at] by the general rules: the bytes taken, or 0 to
 * wait for the rest of it. */
static size_t pair_table_character(const PairTable *table, const Uint8 *in, size_t at, size_t n,
                                   int last, Uint8 **out) {
    Uint8 b = in[at];
    const Uint8 *entry = table->single[b];
    if (entry[3] == PAIR_LEAD) {
        if (at + 1 == n && !last)
            return 0;
        /* A lead at the very end of the book is passed through. */
        if (at + 1 == n) {
            *(*out)++ = b;
            return 1;
        }
        entry = table->pairs[pair_table_index(in + at)];
        if (entry[3] >= 1 && entry[3] <= 3) {
            memcpy(*out, entry, 4);
            *out += entry[3];
            return 2;
        }
    }
    if (entry[3] >= 1 && entry[3] <= 3) {
        memcpy(*out, entry, 4);
        *out += entry[3];
        return 1;
    }
    if (entry[3] == PAIR_PASS) {
        *(*out)++ = b;
        return 1;
    }
    return pair_table_by_converter(table, in + at, n - at, last, out);
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

/* Eight pairs at a time while all are three-byte characters: their entries
 * gathered by the pairs' own bytes as indexes (x86 reads them as the host's
 * 16-bit words, as pair_table_index does), and each four entries' twelve
 * bytes gathered by a shuffle. The bytes taken; *out moves on. */
__attribute__((target("avx2"))) static size_t
pair_table_threes_avx2(const PairTable *table, const Uint8 *in, size_t n, Uint8 **out) {
    const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i three = _mm256_set1_epi32(3 << 24);
    const __m256i size_byte = _mm256_set1_epi32((int)0xFF000000u);
    Uint8 *to = *out;
    size_t at = 0;
    while (n - at >= 16) {
        __m256i index = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)(in + at)));
        __m256i entries = _mm256_i32gather_epi32((const int *)table->pairs, index, 4);
        __m256i sizes = _mm256_and_si256(entries, size_byte);
        if ((unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi32(sizes, three)) != 0xFFFFFFFFu)
            break;
        __m256i bytes = _mm256_shuffle_epi8(entries, gather);
        _mm_storeu_si128((__m128i *)to, _mm256_castsi256_si128(bytes));
        _mm_storeu_si128((__m128i *)(to + 12), _mm256_extracti128_si256(bytes, 1));
        to += 24;
        at += 16;
    }
    *out = to;
    return at;
}

static int pair_table_has_avx2(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_has_avx2() && vectors_allowed() >= VECTORS_256;
    return has;
}

static size_t pair_table_threes(const PairTable *table, const Uint8 *in, size_t n, Uint8 **out) {
    return pair_table_has_avx2() ? pair_table_threes_avx2(table, in, n, out) : 0;
}

#else

static size_t pair_table_threes(const PairTable *table, const Uint8 *in, size_t n, Uint8 **out) {
    (void)table;
    (void)in;
    (void)n;
    (void)out;
    return 0;
}

#endif

/* Stands for the converter over the whole of in[0, n), with a byte it
 * refuses passed through as book_decode_iconv passes it: runs of ASCII a
 * word at a time, runs of three-byte pairs eight at a time where the
 * processor has AVX2, other pairs in a loop of their own, the rest character
 * by character; the decoding test holds book_decode equal to
 * book_decode_iconv over every byte, every pair and every longer code of
 * each encoding. */
size_t pair_table_convert(const PairTable *table, const Uint8 *in, size_t n, int last, Uint8 *out,
                          size_t *written) {
    const Uint64 HIGH = 0x8080808080808080ull;
    Uint8 *to = out;
    size_t at = 0;
    while (at < n) {
        while (table->ascii && n - at >= 8) {
            Uint64 word;
            memcpy(&word, in + at, 8);
            if (word & HIGH)
                break;
            memcpy(to, &word, 8);
            to += 8;
            at += 8;
        }
        at += pair_table_threes(table, in + at, n - at, &to);
        /* Most pairs are CJK, three bytes of UTF-8: taking that for granted
         * keeps the next store from waiting for this entry's length. A byte
         * that leads no pair ends the run; after eight pairs the vectors may
         * take over again. */
        int pairs = 0;
        while (n - at >= 2 && pairs < 8) {
            const Uint8 *entry = table->pairs[pair_table_index(in + at)];
            Uint8 size = entry[3];
            if (size < 1 || size > 3)
                break;
            memcpy(to, entry, 4);
            to += size;
            at += 2;
            pairs++;
        }
        if (at == n || pairs > 0)
            continue;
        size_t taken = pair_table_character(table, in, at, n, last, &to);
        if (taken == 0)
            break;
        at += taken;
    }
    *written = (size_t)(to - out);
    return at;
}
