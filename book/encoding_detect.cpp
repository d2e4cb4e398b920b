/* Naming a book's encoding: a UTF-16 byte-order mark, the UTF-8 census, and
 * for the rest uchardet, fed the parts of the book that hold non-ASCII
 * bytes (pure ASCII blocks tell it nothing and would only cost time). */
#include <string.h>
#include <uchardet/uchardet.h>

#include "book/text_encoding.h"

#define DETECT_BLOCK 4096
/* Enough text for the detector's statistics on any real book. */
#define DETECT_SAMPLE (1 << 20)

static int detect_has_high_bit(const Uint8 *bytes, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (bytes[i] & 0x80)
            return 1;
    return 0;
}

/* The detector reads copies: the book is mapped, and a page that vanishes
 * must fault in our own copy, not inside the detector's state. */
static void detect_feed(uchardet_t detector, const Uint8 *bytes, size_t length) {
    static char block[DETECT_BLOCK];
    size_t fed = 0;
    for (size_t at = 0; at < length && fed < DETECT_SAMPLE; at += DETECT_BLOCK) {
        size_t n = length - at < DETECT_BLOCK ? length - at : DETECT_BLOCK;
        memcpy(block, bytes + at, n);
        if (!detect_has_high_bit((const Uint8 *)block, n))
            continue;
        uchardet_handle_data(detector, block, n);
        fed += n;
    }
    uchardet_data_end(detector);
}

static void detect_name(char *name, size_t name_size, const char *text) {
    if (name_size == 0)
        return;
    strncpy(name, text, name_size - 1);
    name[name_size - 1] = '\0';
}

/* iconv's name for what the detector names. Books called ISO-8859-1 are
 * read as Windows-1252, its superset where 0x80..0x9F hold the quotes and
 * dashes that Windows editors write; in ISO-8859-1 they are unused controls. */
static const char *detect_iconv_name(const char *name) {
    if (strcmp(name, "ISO-8859-1") == 0)
        return "WINDOWS-1252";
    return name;
}

const char *text_encoding_detect(const Uint8 *bytes, size_t length, size_t *skip, char *name,
                                 size_t name_size) {
    *skip = 0;
    if (length >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        *skip = 2;
        detect_name(name, name_size, bytes[0] == 0xFF ? "UTF-16LE" : "UTF-16BE");
        return name;
    }
    if (utf8_verdict(utf8_census(bytes, length)))
        return NULL;
    uchardet_t detector = uchardet_new();
    if (!detector)
        return NULL;
    detect_feed(detector, bytes, length);
    detect_name(name, name_size, uchardet_get_charset(detector));
    uchardet_delete(detector);
    if (name[0] == '\0' || strcmp(name, "ASCII") == 0 || strcmp(name, "UTF-8") == 0)
        return NULL;
    return detect_iconv_name(name);
}
