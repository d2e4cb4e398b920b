/* A book in another encoding, converted to UTF-8 in a temporary file that is
 * unlinked at once and mapped through the mapped-file library, so that the
 * rest of the flow reads it as it reads any mapped book and its pages can
 * leave memory as those of a mapped book do. */
#ifndef BOOK_DECODE_H
#define BOOK_DECODE_H

#include <SDL.h>
#include <stddef.h>

#include "mapped_files/SDL_mmap.h"

typedef enum BookDecodeFailure {
    BOOK_DECODE_UNCONVERTIBLE, /* iconv or the temporary file refused; errno says why */
    BOOK_DECODE_TOO_LONG,      /* the UTF-8 text is longer than SDL_mmap_maxchunk */
    BOOK_DECODE_CHANGED,       /* the book's pages vanished while it was read */
    BOOK_DECODE_UNMAPPED       /* the converted text could not be mapped */
} BookDecodeFailure;

/* Converts bytes [skip, length) of the book from encoding; the book's
 * pages are given back behind the conversion. Bytes invalid in it, and an
 * incomplete sequence at the end, are copied as they are, so the scanner
 * shows them as it would have in the book itself. 0 with *file and *span
 * set, or -1 with *failure set. */
int book_decode(const SDL_MemSpan *book, size_t skip, const char *encoding, SDL_MMap **file,
                SDL_MemSpan **span, BookDecodeFailure *failure);

/* The same through iconv alone, never through a byte table: the reference
 * that book_decode is held equal to. */
int book_decode_iconv(const SDL_MemSpan *book, size_t skip, const char *encoding, SDL_MMap **file,
                      SDL_MemSpan **span, BookDecodeFailure *failure);

#endif
