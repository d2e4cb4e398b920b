/* A book in another encoding, converted to UTF-8 in a temporary file that is
 * unlinked at once and mapped through the mapped-file library, so that the
 * rest of the flow reads it as it reads any mapped book and its pages can
 * leave memory as those of a mapped book do. */
#ifndef BOOK_DECODE_H
#define BOOK_DECODE_H

#include <SDL.h>
#include <stddef.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/pagination.h"

typedef enum BookDecodeFailure {
    BOOK_DECODE_UNCONVERTIBLE, /* the converter or every temporary place refused; errno says why */
    BOOK_DECODE_MISSING,       /* the system has no converter from the encoding */
    BOOK_DECODE_TOO_LONG,      /* the UTF-8 text is longer than SDL_mmap_maxchunk */
    BOOK_DECODE_CHANGED,       /* the book's pages vanished while it was read */
    BOOK_DECODE_UNMAPPED,      /* the converted text could not be mapped */
    BOOK_DECODE_ABANDONED      /* poll asked to stop */
} BookDecodeFailure;

/* Converts bytes [skip, length) of the book from encoding; the book's pages
 * are given back behind the conversion. Bytes invalid in it, and an
 * incomplete sequence at the end, are copied as they are, so the scanner
 * shows them as it would have in the book itself. The text goes to the
 * first temporary place (os_temporary_file) that has room for it: a place
 * whose disk fills is left for the next. A text that is sure to pass the
 * bound is stopped as soon as that is sure. poll (may be null) is asked as
 * pagination asks it, with the book's bytes read so far. 0 with *file and
 * *span set, or -1 with *failure set. */
int book_decode(const SDL_MemSpan *book, size_t skip, const char *encoding, PaginatePoll poll,
                void *arg, SDL_MMap **file, SDL_MemSpan **span, BookDecodeFailure *failure);

/* book_decode with the text paginated as it is converted: the conversion
 * runs in a thread of its own and the pagination (paginate_polled's, over
 * ctx) follows it in this one, through the pages of the text written so
 * far, so that the first page waits for little more than the conversion.
 * The text goes to a temporary file made as long as the text can become
 * and mapped whole before it is written; where that cannot be done the
 * conversion is book_decode's, and *pages is left null for the caller to
 * paginate the text as any book. poll is asked by this thread only, with
 * the book's bytes converted so far. 0 with *file, *span and *pages set
 * (*pages null for a text of no page, or when memory ran out, as from
 * paginate_polled), or -1 with *failure set. */
int book_decode_paged(const SDL_MemSpan *book, size_t skip, const char *encoding, Charactron *ctx,
                      PaginatePoll poll, void *arg, SDL_MMap **file, SDL_MemSpan **span,
                      Sint32 **pages, BookDecodeFailure *failure);

/* The same through iconv alone, never through a table or a decoder of our
 * own: the reference that book_decode is held equal to. */
int book_decode_iconv(const SDL_MemSpan *book, size_t skip, const char *encoding, PaginatePoll poll,
                      void *arg, SDL_MMap **file, SDL_MemSpan **span, BookDecodeFailure *failure);

/* How book_decode converts from encoding: "utf16", "pairs", "bytes" or
 * "iconv". */
const char *book_decode_way(const char *encoding);

#endif
