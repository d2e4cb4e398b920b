/* A quick look at the first eight bytes of a line after a blank one,
 * inlined where the search meets every such line: most of them (a line of
 * dialogue, a sentence) are told to be no heading by their first byte and
 * their first word, without finding where the line ends.
 *
 * It stands for chapter_line_may_start (chapter_lines.h), which
 * chapter_masks_test holds it to (never 0 where that says 1; for a first
 * word of letters shorter than CHAPTER_LOOK, what that says):
 *   - a first byte no heading begins with (punctuation, most bytes of
 *     multi-byte characters) is none;
 *   - a first word that may be a keyword, an ordinal or "End" (told by its
 *     first three letters and its length, eight standing for eight or more)
 *     may be one;
 *   - any other line with a small letter in its first eight bytes, before
 *     its end, is none. */
#ifndef BOOK_CHAPTER_LOOK_H
#define BOOK_CHAPTER_LOOK_H

#include <SDL.h>
#include <string.h>

#define CHAPTER_LOOK 8

/* The first words of headings that have small letters (three letters or
 * more each). */
static constexpr const char *chapter_first_words[] = {
    "chapter",   "book",      "part",        "volume",     "prologue",   "epilogue",   "end",
    "first",     "second",    "third",       "fourth",     "fifth",      "sixth",      "seventh",
    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",    "thirteenth", "fourteenth",
    "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth",  "thirtieth",
    "fortieth",  "fiftieth",  "sixtieth",    "seventieth", "eightieth",  "ninetieth",  "hundredth"};

enum {
    CHAPTER_LOOK_NONE = 0, /* no heading begins with the byte */
    CHAPTER_LOOK_READ,     /* the line is to be read */
    CHAPTER_LOOK_WORD,     /* a letter: its word tells */
};

/* The first three letters of a word, either case, as an index (five bits
 * each, a letter's low bits). */
static constexpr int chapter_look_prefix(int a, int b, int c) {
    return (a & 31) << 10 | (b & 31) << 5 | (c & 31);
}

typedef struct ChapterLookTable {
    Uint8 first[256];
    Uint32
        pairs[32]; /* of a letter (a & 31): bit (b & 31) set when a first word begins with a, b */
    Uint16 lengths[256]; /* of a letter: bit n set when a first word of n letters begins with it */
    Uint64 prefixes[(32 * 32 * 32) / 64]; /* bit set for the first three letters of each */
    /* Of the first two bytes, the first in the low bits: bit set when they
     * tell the line from a heading (a first byte none begins with, or a
     * letter and a small letter that no first word begins with). */
    Uint64 told[65536 / 64];
} ChapterLookTable;

static constexpr ChapterLookTable chapter_look_make() {
    ChapterLookTable table = {};
    for (int c = 0; c < 256; c++) {
        int letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        int read = (c >= '0' && c <= '9') || c == '*' || c <= 0x20 || (c >= 0xC2 && c <= 0xD0) ||
                   (c >= 0xE3 && c <= 0xE9) || c == 0xEF;
        table.first[c] = letter ? CHAPTER_LOOK_WORD : read ? CHAPTER_LOOK_READ : CHAPTER_LOOK_NONE;
    }
    for (const char *word : chapter_first_words) {
        int n = 0;
        while (word[n])
            n++;
        table.lengths[(unsigned char)word[0]] |= (Uint16)(1u << n);
        table.lengths[(unsigned char)word[0] - 0x20] |= (Uint16)(1u << n);
        int prefix = chapter_look_prefix(word[0], word[1], word[2]);
        table.prefixes[prefix >> 6] |= (Uint64)1 << (prefix & 63);
        table.pairs[word[0] & 31] |= 1u << (word[1] & 31);
    }
    for (int two = 0; two < 65536; two++) {
        int first = two & 0xFF, second = two >> 8;
        int told = table.first[first] == CHAPTER_LOOK_NONE ||
                   (table.first[first] == CHAPTER_LOOK_WORD && second >= 'a' && second <= 'z' &&
                    !(table.pairs[first & 31] >> (second & 31) & 1));
        table.told[two >> 6] |= (Uint64)told << (two & 63);
    }
    return table;
}

static constexpr ChapterLookTable chapter_look_table = chapter_look_make();

/* 0 when the line at bytes (CHAPTER_LOOK bytes readable) is surely no
 * heading; 1 when it is to be read. One branch tells most lines after blank
 * lines (a dialogue's, a sentence's) by their first two bytes; the rest
 * goes without a branch but the caller's. */
static inline int chapter_look(const Uint8 *bytes) {
    const Uint64 ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    /* Most lines are told by their first two bytes, in one look at a
     * table: a mark or a quotation mark no heading begins with, or a letter
     * and a small letter that no first word begins with (the small letter
     * is in the line). */
    const int two = bytes[0] | bytes[1] << 8;
    if (chapter_look_table.told[two >> 6] >> (two & 63) & 1)
        return 0;
    const Uint8 first = bytes[0];
    const int sort = chapter_look_table.first[first];
    Uint64 x;
    memcpy(&x, bytes, sizeof x);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    /* Bit 7 of a byte: below 0x80 and, less bit 7, in a..z; no byte carries. */
    Uint64 y = x & ~high;
    Uint64 ascii = ~x & high;
    Uint64 small = (y + ones * (0x80 - 'a')) & ~(y + ones * (0x80 - 'z' - 1)) & ascii;
    Uint64 folded = y | ones * 0x20;
    Uint64 letters = (folded + ones * (0x80 - 'a')) & ~(folded + ones * (0x80 - 'z' - 1)) & ascii;
    Uint64 controls = ~(y + ones * (0x80 - 0x20)) & ascii;
    Uint64 others = ~letters & high;
    /* A first word of eight letters or more: one of eight letters or more. */
    int word = others ? __builtin_ctzll(others) >> 3 : 8;
    int prefix = chapter_look_prefix((int)(x & 0xFF), (int)(x >> 8 & 0xFF), (int)(x >> 16 & 0xFF));
    int keyword = ((chapter_look_table.lengths[first] >> (word < 8 ? word : 8) & 1) |
                   (word >= 8 && (chapter_look_table.lengths[first] >> 8) != 0)) &
                  (int)(chapter_look_table.prefixes[prefix >> 6] >> (prefix & 63) & 1);
    int end = __builtin_ctzll(controls | (Uint64)1 << 63) & ~7;
    Uint64 line = controls ? ((Uint64)1 << end) - 1 : ~(Uint64)0;
    int word_says = keyword | ((small & line) == 0);
    return sort == CHAPTER_LOOK_WORD ? word_says : sort;
}

#endif
