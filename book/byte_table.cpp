#include "book/byte_table.h"

#include <errno.h>
#include <string.h>
#include <strings.h>

#include "platform/os.h"

/* strcasestr, which not every C library has. */
static int byte_table_contains(const char *encoding, const char *part) {
    size_t length = strlen(part);
    for (const char *at = encoding; *at; at++)
        if (strncasecmp(at, part, length) == 0)
            return 1;
    return 0;
}

/* glibc's converters for these compose a letter with the accents that
 * follow it, which a table of single bytes cannot do. */
static int byte_table_composes(const char *encoding) {
    static const char *const COMPOSING[] = {"1255", "1258", "TCVN"};
    for (const char *name : COMPOSING)
        if (byte_table_contains(encoding, name))
            return 1;
    return 0;
}

/* The UTF-8 of byte b alone, as a conversion of the whole book gives it: a
 * byte iconv refuses is passed through. -1 when b begins a longer sequence. */
static int byte_table_entry(OsConverter *cd, Uint8 b, ByteTable *table) {
    char in[1] = {(char)b};
    const char *from = in;
    size_t left = 1;
    char *to = (char *)table->utf8[b];
    size_t room = 4;
    os_convert(cd, NULL, NULL, NULL, NULL);
    size_t result = os_convert(cd, &from, &left, &to, &room);
    if (result == (size_t)-1 && errno == EILSEQ) {
        table->utf8[b][0] = b;
        table->length[b] = 1;
        return 0;
    }
    if (result == (size_t)-1 || os_convert(cd, NULL, NULL, &to, &room) == (size_t)-1 || room == 4)
        return -1;
    table->length[b] = (Uint8)(4 - room);
    return 0;
}

int byte_table_make(ByteTable *table, const char *encoding) {
    if (byte_table_composes(encoding))
        return -1;
    OsConverter *cd = os_converter_open(encoding);
    if (!cd)
        return -1;
    int result = 0;
    for (int b = 0; b < 256 && result == 0; b++) {
        result = byte_table_entry(cd, (Uint8)b, table);
        if (result == 0 && b < 0x80 && (table->length[b] != 1 || table->utf8[b][0] != b))
            result = -1;
    }
    os_converter_close(cd);
    return result;
}

size_t byte_table_convert(const ByteTable *table, const Uint8 *in, size_t n, Uint8 *out) {
    const Uint64 HIGH = 0x8080808080808080ull;
    size_t at = 0;
    Uint8 *to = out;
    while (at < n) {
        if (n - at >= 8) {
            Uint64 word;
            memcpy(&word, in + at, 8);
            if ((word & HIGH) == 0) {
                memcpy(to, &word, 8);
                to += 8;
                at += 8;
                continue;
            }
        }
        Uint8 b = in[at++];
        memcpy(to, table->utf8[b], 4);
        to += table->length[b];
    }
    return (size_t)(to - out);
}
