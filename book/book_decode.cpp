#include "book/book_decode.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "book/byte_table.h"
#include "book/read_fault.h"
#include "mapped_files/mmap_adopt.h"
#include "platform/os.h"
#include "mapped_files/span_pages.h"

/* The book is copied into in[] a block at a time before iconv reads it, so
 * that a page vanishing under the book faults in memcpy, never inside iconv's
 * state. One byte may become up to 4 bytes of UTF-8 (a Shift_JIS half-width
 * kana becomes 3, a passed-through byte stays 1). */
#define DECODE_IN (64 << 10)
#define DECODE_OUT (4 * DECODE_IN)

typedef struct Decoder {
    OsConverter *converter;
    int tabled; /* a single-byte encoding, converted through table */
    ByteTable table;
    HANDLE file; /* the temporary file the UTF-8 text goes to */
    Uint64 written;
    size_t unit; /* bytes passed through for an invalid sequence */
    size_t held; /* bytes of in[] not yet converted */
    size_t used; /* bytes of out[] not yet written */
    char in[DECODE_IN];
    char out[DECODE_OUT];
} Decoder;

static int decode_flush(Decoder *d) {
    if (d->written + d->used > SDL_mmap_maxchunk()) {
        errno = EFBIG;
        return -1;
    }
    if (os_write_file(d->file, d->out, d->used) != 0)
        return -1;
    d->written += d->used;
    d->used = 0;
    return 0;
}

/* Stands for decode_block's iconv loop for a single-byte encoding; the
 * decoding test holds book_decode equal to book_decode_iconv. */
static int decode_block_tabled(Decoder *d) {
    if (DECODE_OUT - d->used < 4 * d->held && decode_flush(d) < 0)
        return -1;
    d->used +=
        byte_table_convert(&d->table, (const Uint8 *)d->in, d->held, (Uint8 *)d->out + d->used);
    d->held = 0;
    return 0;
}

/* Converts in[0, held); what stays in in[] afterwards is an incomplete
 * sequence that the next block completes, unless last. */
static int decode_block(Decoder *d, int last) {
    if (d->tabled)
        return decode_block_tabled(d);
    const char *from = d->in;
    size_t left = d->held;
    while (left > 0) {
        if (DECODE_OUT - d->used < 16 && decode_flush(d) < 0)
            return -1;
        char *to = d->out + d->used;
        size_t room = DECODE_OUT - d->used;
        size_t result = os_convert(d->converter, &from, &left, &to, &room);
        d->used = (size_t)(to - d->out);
        if (result != (size_t)-1)
            break;
        if (errno == E2BIG) {
            if (decode_flush(d) < 0)
                return -1;
            continue;
        }
        if (errno == EINVAL && !last)
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return -1;
        size_t n = left < d->unit ? left : d->unit;
        if (DECODE_OUT - d->used < n && decode_flush(d) < 0)
            return -1;
        memcpy(d->out + d->used, from, n);
        d->used += n;
        from += n;
        left -= n;
    }
    memmove(d->in, from, left);
    d->held = left;
    return 0;
}

/* A stateful encoding's closing sequence, and the rest of out[]. */
static int decode_finish(Decoder *d) {
    char *to = d->out + d->used;
    size_t room = DECODE_OUT - d->used;
    if (!d->tabled)
        os_convert(d->converter, NULL, NULL, &to, &room);
    d->used = (size_t)(to - d->out);
    return decode_flush(d);
}

#define DECODE_RELEASE_STEP (2 << 20)

static int decode_all(Decoder *d, const SDL_MemSpan *book, size_t at, BookDecodeFailure *failure) {
    const Uint8 *bytes = book->data;
    size_t length = (size_t)book->length;
    Sint32 released = 0;
    *failure = BOOK_DECODE_UNCONVERTIBLE;
    while (at < length) {
        if ((Sint32)at - released >= DECODE_RELEASE_STEP)
            released = span_release_pages(book, released, (Sint32)at);
        size_t n = length - at < DECODE_IN - d->held ? length - at : DECODE_IN - d->held;
        memcpy(d->in + d->held, bytes + at, n);
        if (read_fault_seen()) {
            *failure = BOOK_DECODE_CHANGED;
            return -1;
        }
        at += n;
        d->held += n;
        if (decode_block(d, at == length) < 0) {
            if (errno == EFBIG)
                *failure = BOOK_DECODE_TOO_LONG;
            return -1;
        }
    }
    if (decode_finish(d) == 0)
        return 0;
    if (errno == EFBIG)
        *failure = BOOK_DECODE_TOO_LONG;
    return -1;
}

/* The converted text is mapped as it lies in the temporary file, which the
 * mapped file takes over; it goes when the book is closed. */
static int decode_map(Decoder *d, SDL_MMap **file, SDL_MemSpan **span) {
    Uint64 length;
    *file = SDL_mmap_adopt(d->file, SDL_MMAP_READ | SDL_MMAP_WRITE);
    d->file = INVALID_HANDLE_VALUE;
    *span = NULL;
    if (*file && SDL_mmap_len(*file, &length) == 0 && length <= SDL_mmap_maxchunk())
        *span = SDL_mmap(*file, (int)length, SDL_MMAP_READ, 0);
    if (*span)
        return 0;
    SDL_mmap_close(*file);
    *file = NULL;
    return -1;
}

static int decode_book(const SDL_MemSpan *book, size_t skip, const char *encoding, int tables,
                       SDL_MMap **file, SDL_MemSpan **span, BookDecodeFailure *failure) {
    *failure = BOOK_DECODE_UNCONVERTIBLE;
    Decoder *d = (Decoder *)malloc(sizeof *d);
    if (!d)
        return -1;
    d->written = 0;
    d->held = 0;
    d->used = 0;
    d->file = INVALID_HANDLE_VALUE;
    /* A UTF-16 unit stays whole, so that the text after it stays aligned. */
    d->unit = strncmp(encoding, "UTF-16", 6) == 0 ? 2 : 1;
    d->converter = os_converter_open(encoding);
    d->tabled = tables && byte_table_make(&d->table, encoding) == 0;
    int result = -1;
    if (d->converter) {
        d->file = os_temporary_file(0, NULL, 0);
        if (d->file != INVALID_HANDLE_VALUE && decode_all(d, book, skip, failure) == 0) {
            result = decode_map(d, file, span);
            if (result < 0)
                *failure = BOOK_DECODE_UNMAPPED;
        }
        int saved = errno;
        if (d->file != INVALID_HANDLE_VALUE)
            CloseHandle(d->file);
        os_converter_close(d->converter);
        errno = saved;
    }
    free(d);
    return result;
}

int book_decode(const SDL_MemSpan *book, size_t skip, const char *encoding, SDL_MMap **file,
                SDL_MemSpan **span, BookDecodeFailure *failure) {
    return decode_book(book, skip, encoding, 1, file, span, failure);
}

int book_decode_iconv(const SDL_MemSpan *book, size_t skip, const char *encoding, SDL_MMap **file,
                      SDL_MemSpan **span, BookDecodeFailure *failure) {
    return decode_book(book, skip, encoding, 0, file, span, failure);
}
