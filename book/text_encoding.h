/* What a book's bytes are written in: UTF-8 (read as they are), UTF-32 or
 * UTF-16 by a byte-order mark or by their zero bytes, a 7-bit encoding by
 * its escapes, or a legacy encoding named by the detector. */
#ifndef TEXT_ENCODING_H
#define TEXT_ENCODING_H

#include <SDL.h>
#include <stddef.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/pagination.h"

/* The book's bytes as the scanner sees them: sequences of two to four bytes
 * that match its table, and bytes it passes over; and the bytes that shift
 * a 7-bit encoding (ESC, as ISO-2022 does, and "~{", as HZ does). */
typedef struct Utf8Census {
    size_t sequences;
    size_t stray;
    size_t shifts;
} Utf8Census;

/* Byte by byte, as the scanner reads. */
Utf8Census utf8_census_reference(const Uint8 *bytes, size_t length);
/* The same counts, eight positions at a time (any target). */
Utf8Census utf8_census_words(const Uint8 *bytes, size_t length);
/* The same counts with the target's vectors: SSE2, NEON, or the words where
 * it has none. */
Utf8Census utf8_census_vectors(const Uint8 *bytes, size_t length);
/* The same with the widest vectors the processor runs (AVX2 on x86 where it
 * has them; elsewhere utf8_census_vectors). */
Utf8Census utf8_census_wide(const Uint8 *bytes, size_t length);
/* "avx2", "sse2", "neon" or "swar": what utf8_census_wide uses here. */
const char *utf8_census_kind(void);
/* The fastest of them. */
Utf8Census utf8_census(const Uint8 *bytes, size_t length);

/* UTF-8 unless stray bytes outnumber one in UTF8_STRAY_RATIO of the valid
 * sequences: a few stray bytes in multi-byte text do not make it another
 * encoding, while a legacy 8-bit text has few valid sequences or none. */
#define UTF8_STRAY_RATIO 16
int utf8_verdict(Utf8Census census);

/* utf8_census of a whole mapped span, read in steps whose pages are given
 * back behind it, so that a large book does not stay resident; poll (may be
 * null) is asked between steps as pagination asks it, with offset 0. -1 when
 * poll abandoned it, else 0 with *census filled. */
int utf8_census_span(const SDL_MemSpan *span, PaginatePoll poll, void *arg, Utf8Census *census);

#define TEXT_ENCODING_NAME 64

/* What to do with a book's bytes. */
typedef struct TextEncoding {
    /* The encoding for the converter (iconv's name), or "" when the book is
     * to be read as it is: UTF-8, or nothing the detector is sure of. */
    char convert[TEXT_ENCODING_NAME];
    /* The name to show: the detector's own, or the reader's. */
    char name[TEXT_ENCODING_NAME];
    size_t skip; /* bytes left out at the start: a byte-order mark */
} TextEncoding;

/* Fewer bytes outside ASCII than this (about 32 characters of a double-byte
 * encoding) are too few for the detector's statistics. */
#define TEXT_ENCODING_FEW_HIGH 64

/* Names the book's encoding:
 *   1. a byte-order mark at offset 0: UTF-32LE/BE (looked for first), UTF-16LE/BE;
 *   2. UTF-32 by the zero bytes at the top of every unit, then UTF-16 by the
 *      NUL bytes of its ASCII, at odd offsets (LE) or even (BE);
 *   3. the census: UTF-8 by its verdict, unless it is all 7-bit and holds
 *      shifts, when the detector names the 7-bit encoding (ISO-2022, HZ);
 *   4. a book with fewer than TEXT_ENCODING_FEW_HIGH high bytes, not UTF-8:
 *      the reader's locale (locale, iconv's name, may be null) when it is
 *      not UTF-8 or ASCII and the book converts from it without an invalid
 *      byte; else what the detector names (read as it is when it says
 *      UTF-8); else Windows-1252;
 *   5. the detector (uchardet), fed the book's first block and then the
 *      blocks that hold high bytes.
 * poll is asked as pagination asks it. -1 when poll abandoned it; else 0
 * with *encoding filled. */
int text_encoding_detect(const SDL_MemSpan *span, const char *locale, PaginatePoll poll, void *arg,
                         TextEncoding *encoding);

/* What the reader said instead of detection: "UTF-8" (any case, with or
 * without the dash) reads the book as it is; any other name converts from
 * it. A byte-order mark of that very encoding is left out. */
void text_encoding_named(const SDL_MemSpan *span, const char *name, TextEncoding *encoding);

/* UTF-16 by its NUL bytes alone, over bytes[0, length): "UTF-16LE",
 * "UTF-16BE" or null. */
const char *text_encoding_utf16_by_nuls(const Uint8 *bytes, size_t length);
/* UTF-32 by its zero bytes alone, over the whole units of bytes[0, length):
 * "UTF-32LE", "UTF-32BE" or null. */
const char *text_encoding_utf32_by_zeros(const Uint8 *bytes, size_t length);

#endif
