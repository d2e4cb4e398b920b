/*
 * Runs either decoder through the same call and returns the text as an owned copy, and builds a
 * fixed sample of bytes.
 */
#include "decode_support.h"

Decoded decode(const SDL_MemSpan *book, const char *encoding, bool reference, size_t skip,
               PaginatePoll poll, void *arg) {
    Decoded out;
    SDL_MMap *file = nullptr;
    SDL_MemSpan *text = nullptr;
    out.result =
        reference ? book_decode_iconv(book, skip, encoding, poll, arg, &file, &text, &out.failure)
                  : book_decode(book, skip, encoding, poll, arg, &file, &text, &out.failure);
    if (out.result == 0) {
        // The copy must come before the unmapping, which ends the life of text->data.
        out.text.assign((const char *)text->data, (size_t)text->length);
        SDL_munmap(text);
        SDL_mmap_close(file);
    }
    return out;
}

std::string every_byte() {
    std::string text;
    for (int round = 0; round < 3; round++)
        for (int b = 0; b < 256; b++) {
            // For b = 40 this gives "oo", then byte 40 once, twice or three times by round; at
            // multiples of 19 the run is empty.
            text += std::string((size_t)(b % 19), 'a' + (char)(b % 26));
            text += std::string((size_t)(1 + round), (char)b);
        }
    return text;
}
