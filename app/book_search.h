/* Finding text in the bytes of a book, as shown: ASCII letters match in
 * either case, every other byte only itself. */
#ifndef APP_BOOK_SEARCH_H
#define APP_BOOK_SEARCH_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"

/* The first occurrence of size bytes of needle that starts in [from, to) of
 * bytes[0, length); -1 if none. */
Sint32 find_bytes(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to, const Uint8 *needle,
                  Sint32 size);
Sint32 find_bytes_reference(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
                            const Uint8 *needle, Sint32 size);
/* The page holding a byte offset. */
Sint32 page_of_offset(const Sint32 *pages, Sint32 offset);
/* The page of the first occurrence of text from the start of the page after
 * page, wrapping from the start of the book; 0 if there is none. */
Sint32 find_in_book(const Sint32 *pages, const SDL_MemSpan *span, Sint32 page, const char *text);

#endif
