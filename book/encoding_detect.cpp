/* Naming a book's encoding: a UTF-16 byte-order mark, the UTF-8 census, and
 * for the rest uchardet, fed the parts of the book that hold non-ASCII
 * bytes (pure ASCII blocks tell it nothing and would only cost time). */
#include <string.h>
#include <uchardet/uchardet.h>

#include "book/text_encoding.h"
#include "mapped_files/span_pages.h"

#define DETECT_BLOCK 4096
/* Enough text for the detector's statistics on any real book. */
#define DETECT_SAMPLE (1 << 20)
/* As in pagination: the pages behind a pass are given back in such steps. */
#define DETECT_RELEASE_STEP (2 << 20)

/* Steps end before a byte that is not a continuation byte, where no
 * sequence can straddle them: each step then counts as the whole would. */
Utf8Census utf8_census_span(const SDL_MemSpan *span) {
    const Uint8 *bytes = span->data;
    size_t length = (size_t)span->length;
    Utf8Census total = {0, 0};
    size_t at = 0;
    Sint32 released = 0;
    while (at < length) {
        size_t end = length - at > DETECT_RELEASE_STEP ? at + DETECT_RELEASE_STEP : length;
        while (end < length && (bytes[end] & 0xC0) == 0x80)
            end++;
        Utf8Census step = utf8_census(bytes + at, end - at);
        total.sequences += step.sequences;
        total.stray += step.stray;
        at = end;
        released = span_release_pages(span, released, (Sint32)at);
    }
    return total;
}

static int detect_has_high_bit(const Uint8 *bytes, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (bytes[i] & 0x80)
            return 1;
    return 0;
}

/* The detector reads copies: the book is mapped, and a page that vanishes
 * must fault in our own copy, not inside the detector's state. */
static void detect_feed(uchardet_t detector, const SDL_MemSpan *span) {
    static char block[DETECT_BLOCK];
    const Uint8 *bytes = span->data;
    size_t length = (size_t)span->length;
    size_t fed = 0;
    Sint32 released = 0;
    for (size_t at = 0; at < length && fed < DETECT_SAMPLE; at += DETECT_BLOCK) {
        if ((Sint32)at - released >= DETECT_RELEASE_STEP)
            released = span_release_pages(span, released, (Sint32)at);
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

const char *text_encoding_detect(const SDL_MemSpan *span, size_t *skip, char *name,
                                 size_t name_size) {
    const Uint8 *bytes = span->data;
    size_t length = (size_t)span->length;
    *skip = 0;
    if (length >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        *skip = 2;
        detect_name(name, name_size, bytes[0] == 0xFF ? "UTF-16LE" : "UTF-16BE");
        return name;
    }
    if (utf8_verdict(utf8_census_span(span)))
        return NULL;
    uchardet_t detector = uchardet_new();
    if (!detector)
        return NULL;
    detect_feed(detector, span);
    detect_name(name, name_size, uchardet_get_charset(detector));
    uchardet_delete(detector);
    if (name[0] == '\0' || strcmp(name, "ASCII") == 0 || strcmp(name, "UTF-8") == 0)
        return NULL;
    return detect_iconv_name(name);
}
