/* What the decoder's tests share: a book's bytes mapped as the program maps
 * them, and its text decoded by our own way or iconv's. */
#ifndef DECODE_SUPPORT_H
#define DECODE_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "book/book_decode.h"

struct Decoded {
    int result = -1;
    BookDecodeFailure failure = BOOK_DECODE_UNCONVERTIBLE;
    std::string text;
};

/* The text of book in the encoding, by book_decode or (reference) by
 * book_decode_iconv. */
Decoded decode(const SDL_MemSpan *book, const char *encoding, bool reference, size_t skip = 0,
               PaginatePoll poll = NULL, void *arg = NULL);

/* A book of the given bytes, mapped as the program maps it. */
struct MappedBook {
    TempDir dir;
    SDL_MemSpan *span = nullptr;
    explicit MappedBook(const std::string &bytes) {
        std::string path = dir.file("book.txt", bytes);
        span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
        EXPECT_NE(span, nullptr) << SDL_GetError();
    }
    ~MappedBook() {
        SDL_mmap_freefile(span);
    }
};

/* Every byte value, alone and in runs, between runs of ASCII long enough
 * for the word-at-a-time copy. */
std::string every_byte();

#endif
