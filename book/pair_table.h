/* A double-byte encoding (GB18030 and GBK, Big5, Shift_JIS, EUC-JP, EUC-KR
 * and UHC) as tables of the UTF-8 of every byte and of every pair of bytes,
 * read off the system's converter, so that a book in one is converted
 * without a call per character. What the tables do not hold (GB18030's
 * four-byte codes, EUC-JP's three-byte ones) is left to the converter, one
 * character at a time. */
#ifndef PAIR_TABLE_H
#define PAIR_TABLE_H

#include <SDL.h>
#include <stddef.h>

#include "platform/os.h"

/* An entry: bytes 0-2 the UTF-8 of the character, byte 3 its length (1 to
 * 3), or one of these kinds. */
enum {
    PAIR_PASS = 0,         /* invalid: the first byte stands for itself */
    PAIR_NO_LEAD = 0xFD,   /* (pairs) the first byte leads no pair */
    PAIR_LEAD = 0xFE,      /* (single bytes) the first of a pair */
    PAIR_CONVERTER = 0xFF, /* left to the converter */
};

typedef struct PairTable {
    Uint8 single[256][4];
    /* Every two bytes, at the index their bytes make as one 16-bit word of
     * the host (pair_table_index), so that a pair is one load away. */
    Uint8 (*pairs)[4];
    int ascii; /* every byte below 0x80 stands for itself */
    /* The least UTF-8 a byte of the book becomes, in quarters of a byte. */
    int floor_quarters;
    OsConverter *converter;
} PairTable;

/* 0 with the tables made and the converter open for the rest; -1 for an
 * encoding that is not one of those above or that the system does not
 * convert. */
int pair_table_make(PairTable *table, const char *encoding);
void pair_table_free(PairTable *table);

/* The index of the pair at two[0], two[1]. */
size_t pair_table_index(const Uint8 *two);

/* Converts bytes in[0, n) into out, which has room for 4 * n + 4 bytes, as
 * the converter would convert them: a byte it refuses is passed through.
 * Returns the bytes taken: all of them unless last is 0 and they end inside
 * a character, which the next call is to begin with. *written is set to the
 * bytes written. */
size_t pair_table_convert(const PairTable *table, const Uint8 *in, size_t n, int last, Uint8 *out,
                          size_t *written);

#endif
