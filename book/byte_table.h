/* A single-byte encoding as a table of the UTF-8 of each byte, so that a
 * book in one is converted without a call per character: runs of ASCII are
 * copied as they are, and every other byte is looked up. */
#ifndef BYTE_TABLE_H
#define BYTE_TABLE_H

#include <SDL.h>
#include <stddef.h>

typedef struct ByteTable {
    Uint8 length[256];  /* bytes of UTF-8 for the byte: 1 to 4 */
    Uint8 utf8[256][4]; /* a byte invalid in the encoding stands for itself */
} ByteTable;

/* 0 when the encoding maps every byte on its own, with ASCII unchanged;
 * -1 for a multi-byte or composing encoding, or one iconv does not know. */
int byte_table_make(ByteTable *table, const char *encoding);

/* Converts n bytes into out, which has room for 4 * n; the bytes written. */
size_t byte_table_convert(const ByteTable *table, const Uint8 *in, size_t n, Uint8 *out);

#endif
