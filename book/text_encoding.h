/* What a book's bytes are written in: UTF-8 (read as they are), UTF-16 with
 * a byte-order mark, or a legacy encoding named by the detector. */
#ifndef TEXT_ENCODING_H
#define TEXT_ENCODING_H

#include <SDL.h>
#include <stddef.h>

#include "mapped_files/SDL_mmap.h"

/* The book's bytes as the scanner sees them: sequences of two to four bytes
 * that match its table, and bytes it passes over. */
typedef struct Utf8Census {
    size_t sequences;
    size_t stray;
} Utf8Census;

/* Byte by byte, as the scanner reads. */
Utf8Census utf8_census_reference(const Uint8 *bytes, size_t length);
/* The same counts, ASCII taken a word at a time. */
Utf8Census utf8_census(const Uint8 *bytes, size_t length);

/* UTF-8 unless stray bytes outnumber one in UTF8_STRAY_RATIO of the valid
 * sequences: a few stray bytes in multi-byte text do not make it another
 * encoding, while a legacy 8-bit text has few valid sequences or none. */
#define UTF8_STRAY_RATIO 16
int utf8_verdict(Utf8Census census);

/* utf8_census of a whole mapped span, read in steps whose pages are given
 * back behind it, so that a large book does not stay resident. */
Utf8Census utf8_census_span(const SDL_MemSpan *span);

/* The book's encoding for iconv, or null when it is to be read as it is
 * (UTF-8, or nothing the detector is sure of). *skip is set to the bytes to
 * leave out at the start (a byte-order mark). name receives the name to show,
 * the detector's own. */
const char *text_encoding_detect(const SDL_MemSpan *span, size_t *skip, char *name,
                                 size_t name_size);

#endif
