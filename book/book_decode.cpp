#include "book/book_decode.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <SDL_thread.h>

#include "book/byte_table.h"
#include "book/pair_table.h"
#include "platform/read_fault.h"
#include "book/utf16_decode.h"
#include "mapped_files/mmap_adopt.h"
#include "platform/os.h"
#include "mapped_files/span_pages.h"

/* iconv reads the book from in[], copied a block at a time, so that a page
 * vanishing under the book faults in memcpy, never inside iconv's state;
 * the decoders of our own read the mapped book itself. One byte may become
 * up to 4 bytes of UTF-8 (a Shift_JIS half-width kana becomes 3, a
 * passed-through byte stays 1); the decoders write 4 bytes at a time. */
#define DECODE_IN (64 << 10)
#define DECODE_OUT (4 * DECODE_IN + 16)
/* As pagination: the poll is asked, and the pages behind are given back,
 * in such steps of the book. */
#define DECODE_POLL_STEP (256 << 10)
#define DECODE_RELEASE_STEP (2 << 20)

typedef enum DecodeWay { DECODE_ICONV, DECODE_BYTES, DECODE_PAIRS, DECODE_UTF16 } DecodeWay;

typedef struct Decoder {
    DecodeWay way;
    int big;                /* UTF-16BE */
    OsConverter *converter; /* the iconv way */
    ByteTable bytes;        /* the bytes way */
    PairTable pairs;        /* the pairs way */
    int floor_quarters;     /* the least UTF-8 a byte of the book becomes */
    HANDLE file;            /* the temporary file the UTF-8 text goes to */
    Uint64 written;
    size_t unit; /* bytes passed through for an invalid sequence */
    size_t held; /* bytes of in[] not yet converted */
    size_t used; /* bytes of out[] not yet written */
    PaginatePoll poll;
    void *arg;
    size_t polled; /* the book's offset at the last poll */
    int started;
    /* Paginated as it is converted (book_decode_paged): the converting
     * thread tells the text written and the book read so far, and is told
     * to stop, through these, under the lock. */
    SDL_mutex *lock;
    SDL_cond *wrote;
    Uint64 told_written;
    size_t told_at;
    int stop; /* the paginating thread gave up: the converter stops at its next write */
    /* The mapped temporary file the text is written into where it lies, as
     * long as the text can become, or null: the text goes through out[]
     * and is written to the file. */
    char *sink;
    char in[DECODE_IN];
    char out[DECODE_OUT];
} Decoder;

static int decode_is(const char *encoding, const char *name) {
    return strcasecmp(encoding, name) == 0;
}

/* ---- Writing the text ------------------------------------------------- */

/* Where the next bytes of the text are put, used bytes of them already. */
static char *decode_buffer(Decoder *d) {
    return d->sink ? d->sink + d->written : d->out;
}

/* The text written so far, for the thread that paginates it; -1 when that
 * thread has given up, which stops the conversion. */
static int decode_tell(Decoder *d) {
    if (!d->lock)
        return 0;
    SDL_mutexP(d->lock);
    d->told_written = d->written;
    int stop = d->stop;
    SDL_CondSignal(d->wrote);
    SDL_mutexV(d->lock);
    if (stop)
        errno = EINTR;
    return stop ? -1 : 0;
}

static int decode_flush(Decoder *d) {
    if (d->written + d->used > SDL_mmap_maxchunk()) {
        errno = EFBIG;
        return -1;
    }
    if (!d->sink && os_write_file(d->file, d->out, d->used) != 0)
        return -1;
    d->written += d->used;
    d->used = 0;
    return decode_tell(d);
}

/* The text so far and the least the rest of the book becomes: past the
 * bound, it is sure the text will be too long. */
static int decode_sure_too_long(const Decoder *d, size_t left) {
    Uint64 least = (Uint64)left * (Uint64)d->floor_quarters / 4;
    if (d->written + d->used + least <= SDL_mmap_maxchunk())
        return 0;
    errno = EFBIG;
    return 1;
}

static int decode_poll(Decoder *d, const SDL_MemSpan *book, size_t at) {
    if (!d->poll || (d->started && at - d->polled < DECODE_POLL_STEP))
        return 0;
    d->started = 1;
    d->polled = at;
    return d->poll(d->arg, (Sint32)at, book->length);
}

/* Before each step of the book from at: the poll, and the pages behind
 * given back. -1 when the poll abandoned the conversion. */
static int decode_step(Decoder *d, const SDL_MemSpan *book, size_t at, Sint32 *released,
                       BookDecodeFailure *failure) {
    if (d->lock) {
        SDL_mutexP(d->lock);
        d->told_at = at;
        SDL_mutexV(d->lock);
    }
    if (decode_poll(d, book, at)) {
        *failure = BOOK_DECODE_ABANDONED;
        return -1;
    }
    if ((Sint32)at - *released >= DECODE_RELEASE_STEP)
        *released = span_release_pages(book, *released, (Sint32)at);
    return 0;
}

/* ---- Through iconv ----------------------------------------------------- */

/* Converts in[0, held); what stays in in[] afterwards is an incomplete
 * sequence that the next block completes, unless last. */
static int decode_block(Decoder *d, int last) {
    const char *from = d->in;
    size_t left = d->held;
    while (left > 0) {
        if (DECODE_OUT - d->used < 16 && decode_flush(d) < 0)
            return -1;
        char *to = decode_buffer(d) + d->used;
        size_t room = DECODE_OUT - d->used;
        size_t result = os_convert(d->converter, &from, &left, &to, &room);
        d->used = (size_t)(to - decode_buffer(d));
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
        memcpy(decode_buffer(d) + d->used, from, n);
        d->used += n;
        from += n;
        left -= n;
    }
    memmove(d->in, from, left);
    d->held = left;
    return 0;
}

static int decode_by_iconv(Decoder *d, const SDL_MemSpan *book, size_t at,
                           BookDecodeFailure *failure) {
    const Uint8 *bytes = book->data;
    size_t length = (size_t)book->length;
    Sint32 released = 0;
    while (at < length) {
        if (decode_step(d, book, at, &released, failure) < 0)
            return -1;
        size_t n = length - at < DECODE_IN - d->held ? length - at : DECODE_IN - d->held;
        memcpy(d->in + d->held, bytes + at, n);
        if (read_fault_seen()) {
            *failure = BOOK_DECODE_CHANGED;
            return -1;
        }
        at += n;
        d->held += n;
        if (decode_block(d, at == length) < 0 || decode_sure_too_long(d, length - at))
            return -1;
    }
    /* A stateful encoding's closing sequence. */
    char *to = decode_buffer(d) + d->used;
    size_t room = DECODE_OUT - d->used;
    os_convert(d->converter, NULL, NULL, &to, &room);
    d->used = (size_t)(to - decode_buffer(d));
    return 0;
}

/* ---- Through our own decoders ---------------------------------------- */

/* Stands for decode_block's iconv loop over in[0, n), with the same bytes
 * passed through; the decoding test holds book_decode equal to
 * book_decode_iconv for each way. */
static size_t decode_own(Decoder *d, const Uint8 *in, size_t n, int last, size_t *made) {
    Uint8 *out = (Uint8 *)decode_buffer(d) + d->used;
    switch (d->way) {
    case DECODE_BYTES:
        *made = byte_table_convert(&d->bytes, in, n, out);
        return n;
    case DECODE_PAIRS:
        return pair_table_convert(&d->pairs, in, n, last, out, made);
    default:
        return utf16_convert(in, n, d->big, last, out, made);
    }
}

static int decode_by_own(Decoder *d, const SDL_MemSpan *book, size_t at,
                         BookDecodeFailure *failure) {
    const Uint8 *bytes = book->data;
    size_t length = (size_t)book->length;
    Sint32 released = 0;
    while (at < length) {
        if (decode_step(d, book, at, &released, failure) < 0)
            return -1;
        size_t n = length - at < DECODE_IN ? length - at : DECODE_IN;
        if (DECODE_OUT - d->used < 4 * n + 4 && decode_flush(d) < 0)
            return -1;
        size_t made;
        size_t taken = decode_own(d, bytes + at, n, at + n == length, &made);
        if (read_fault_seen()) {
            *failure = BOOK_DECODE_CHANGED;
            return -1;
        }
        d->used += made;
        at += taken;
        if (decode_sure_too_long(d, length - at))
            return -1;
    }
    return 0;
}

/* ---- The whole --------------------------------------------------------- */

static void decode_choose(Decoder *d, const char *encoding, int own) {
    d->way = DECODE_ICONV;
    d->floor_quarters = 0;
    if (!own)
        return;
    if (decode_is(encoding, "UTF-16LE") || decode_is(encoding, "UTF-16BE")) {
        d->way = DECODE_UTF16;
        d->big = decode_is(encoding, "UTF-16BE");
        d->floor_quarters = 2;
    } else if (byte_table_make(&d->bytes, encoding) == 0) {
        d->way = DECODE_BYTES;
        d->floor_quarters = 4;
    } else if (pair_table_make(&d->pairs, encoding) == 0) {
        d->way = DECODE_PAIRS;
        d->floor_quarters = d->pairs.floor_quarters;
    }
}

static int decode_into_file(Decoder *d, const SDL_MemSpan *book, size_t skip,
                            BookDecodeFailure *failure) {
    *failure = BOOK_DECODE_UNCONVERTIBLE;
    d->written = 0;
    d->held = 0;
    d->used = 0;
    d->started = 0;
    if (d->converter)
        os_convert(d->converter, NULL, NULL, NULL, NULL);
    int result = d->way == DECODE_ICONV ? decode_by_iconv(d, book, skip, failure)
                                        : decode_by_own(d, book, skip, failure);
    if (result == 0)
        result = decode_flush(d);
    if (result < 0 && *failure == BOOK_DECODE_UNCONVERTIBLE && errno == EFBIG)
        *failure = BOOK_DECODE_TOO_LONG;
    return result;
}

/* Place after place until one takes the whole text; a place that cannot
 * make a file or whose disk fills gives way to the next. */
static int decode_somewhere(Decoder *d, const SDL_MemSpan *book, size_t skip,
                            BookDecodeFailure *failure) {
    int refused = 0;
    for (int place = 0;; place++) {
        d->file = os_temporary_file(place, NULL, 0);
        if (d->file == INVALID_HANDLE_VALUE) {
            if (errno != ENOENT) {
                refused = errno;
                continue;
            }
            *failure = BOOK_DECODE_UNCONVERTIBLE;
            errno = refused ? refused : ENOENT;
            return -1;
        }
        /* Room for text half as long again as the book, as CJK becomes; a
         * place that can't reserve it still takes what fits. */
        Uint64 room = (Uint64)((size_t)book->length - skip) * 3 / 2;
        os_reserve_file(d->file, room < SDL_mmap_maxchunk() ? room : SDL_mmap_maxchunk());
        if (decode_into_file(d, book, skip, failure) == 0)
            return 0;
        int error = errno;
        CloseHandle(d->file);
        d->file = INVALID_HANDLE_VALUE;
        errno = error;
        if (*failure != BOOK_DECODE_UNCONVERTIBLE || !os_disk_full(error))
            return -1;
        refused = error;
    }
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

static void decode_release(Decoder *d) {
    int saved = errno;
    if (d->wrote)
        SDL_DestroyCond(d->wrote);
    if (d->lock)
        SDL_DestroyMutex(d->lock);
    if (d->file != INVALID_HANDLE_VALUE)
        CloseHandle(d->file);
    os_converter_close(d->converter);
    if (d->way == DECODE_PAIRS)
        pair_table_free(&d->pairs);
    free(d);
    errno = saved;
}

/* A UTF-16 or UTF-32 unit stays whole, so that the text after it stays
 * aligned. */
static size_t decode_unit(const char *encoding) {
    return strncasecmp(encoding, "UTF-16", 6) == 0   ? 2
           : strncasecmp(encoding, "UTF-32", 6) == 0 ? 4
                                                     : 1;
}

static int decode_book(const SDL_MemSpan *book, size_t skip, const char *encoding, int own,
                       PaginatePoll poll, void *arg, SDL_MMap **file, SDL_MemSpan **span,
                       BookDecodeFailure *failure) {
    *failure = BOOK_DECODE_UNCONVERTIBLE;
    Decoder *d = (Decoder *)calloc(1, sizeof *d);
    if (!d)
        return -1;
    d->file = INVALID_HANDLE_VALUE;
    d->poll = poll;
    d->arg = arg;
    d->unit = decode_unit(encoding);
    d->converter = os_converter_open(encoding);
    if (!d->converter) {
        *failure = BOOK_DECODE_MISSING;
        decode_release(d);
        return -1;
    }
    decode_choose(d, encoding, own);
    int result = decode_somewhere(d, book, skip, failure);
    if (result == 0 && decode_map(d, file, span) < 0) {
        *failure = BOOK_DECODE_UNMAPPED;
        result = -1;
    }
    decode_release(d);
    return result;
}

/* ---- Converted and paginated together ----------------------------------- */

/* The paginating thread takes the text in steps of this many bytes at most,
 * asking its poll before each: as often as the conversion alone asks it,
 * however far ahead of the pagination the conversion has got. */
#define DECODE_PAGED_STEP DECODE_POLL_STEP

/* What a book of length bytes can become at most: each two bytes of UTF-16
 * three, each byte of the other ways four (no text is longer than
 * SDL_mmap_maxchunk), and room for the decoders' stores of four bytes at a
 * time past the last. */
static Uint64 decode_most(const Decoder *d, size_t length) {
    Uint64 most = d->way == DECODE_UTF16 ? (Uint64)length / 2 * 3 + 3 : (Uint64)length * 4;
    return (most < SDL_mmap_maxchunk() ? most : SDL_mmap_maxchunk()) + 64;
}

/* The temporary file made size bytes long (without its disk blocks where the
 * system leaves them out), so that the whole of it can be mapped before the
 * text is written into it. */
static int decode_file_size(HANDLE file, Uint64 size) {
    LONG high = (LONG)(size >> 32);
    if (SetFilePointer(file, (LONG)(DWORD)size, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !SetEndOfFile(file))
        return -1;
    high = 0;
    return SetFilePointer(file, 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER ? -1 : 0;
}

typedef struct DecodeJob {
    Decoder *d;
    const SDL_MemSpan *book;
    size_t skip;
    int done;
    int result;
    int error;
    BookDecodeFailure failure;
} DecodeJob;

/* The converting thread: decode_into_file, then done told under the lock. */
static int SDLCALL decode_job(void *arg) {
    DecodeJob *job = (DecodeJob *)arg;
    Decoder *d = job->d;
    int result = decode_into_file(d, job->book, job->skip, &job->failure);
    int error = errno;
    SDL_mutexP(d->lock);
    job->result = result;
    job->error = error;
    job->done = 1;
    SDL_CondSignal(d->wrote);
    SDL_mutexV(d->lock);
    return 0;
}

/* What the converting thread has written, once it has written more or is
 * done; *at is the book's offset it has read to. */
static Uint64 decode_wait(Decoder *d, DecodeJob *job, Uint64 seen, size_t *at, int *done) {
    SDL_mutexP(d->lock);
    while (!job->done && d->told_written == seen)
        SDL_CondWait(d->wrote, d->lock);
    seen = d->told_written;
    *at = d->told_at;
    *done = job->done;
    SDL_mutexV(d->lock);
    return seen;
}

static void decode_stop(Decoder *d) {
    SDL_mutexP(d->lock);
    d->stop = 1;
    SDL_mutexV(d->lock);
}

/* Where the text goes while it is paginated: the temporary file, its whole
 * possible length mapped at once, written into where it lies (the mapping
 * stands for the file, whose handle it takes over). */
typedef struct DecodePaged {
    SDL_MMap *file;
    SDL_MemSpan *all;
} DecodePaged;

/* 0 with the place ready, -1 when none can be had this way. */
static int decode_paged_place(Decoder *d, const SDL_MemSpan *book, size_t skip, DecodePaged *p) {
    HANDLE file = os_temporary_file(0, NULL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    /* The whole of it on the disk first: a page of a mapping that the disk
     * has no room for would fault as it is written. */
    Uint64 most = decode_most(d, (size_t)book->length - skip);
    if (os_reserve_file(file, most) < 0 || decode_file_size(file, most) < 0) {
        CloseHandle(file);
        return -1;
    }
    p->file = SDL_mmap_adopt(file, SDL_MMAP_READ | SDL_MMAP_WRITE);
    p->all = p->file ? SDL_mmap(p->file, (int)most, SDL_MMAP_READ | SDL_MMAP_WRITE, 0) : NULL;
    if (p->all)
        return 0;
    SDL_mmap_close(p->file);
    return -1;
}

static void decode_paged_drop(DecodePaged *p) {
    if (p->all)
        SDL_munmap(p->all);
    SDL_mmap_close(p->file);
}

/* The pagination alongside the converting thread, up to the end of the text
 * it writes. 0 when it was converted whole; -1 when poll abandoned it; 1
 * when the thread failed (job says why). */
static int decode_paginate(Decoder *d, DecodeJob *job, const SDL_MemSpan *all, PaginateSteps *steps,
                           PaginatePoll poll, void *arg) {
    SDL_MemSpan written = *all;
    written.length = 0;
    Uint64 seen = 0;
    for (;;) {
        size_t at;
        int done;
        seen = decode_wait(d, job, seen, &at, &done);
        if (done && job->result < 0)
            return 1;
        while (written.length < (Sint32)seen) {
            if (poll && poll(arg, (Sint32)at, job->book->length))
                return -1;
            Uint64 next = (Uint64)written.length + DECODE_PAGED_STEP;
            written.length = (Sint32)(next < seen ? next : seen);
            paginate_step(steps, &written, 0);
        }
        if (done)
            return 0;
    }
}

/* book_decode_paged's work with the decoder made: 0 with the text converted
 * and paginated, -1 with *failure set, 1 when this way cannot be taken (no
 * place, mapping or thread for it, or the disk filled: book_decode's places
 * are tried then). */
static int decode_paged(Decoder *d, const SDL_MemSpan *book, size_t skip, Charactron *ctx,
                        PaginatePoll poll, void *arg, SDL_MMap **file, SDL_MemSpan **span,
                        Sint32 **pages, BookDecodeFailure *failure) {
    DecodePaged place = {NULL, NULL};
    if (decode_paged_place(d, book, skip, &place) < 0)
        return 1;
    d->sink = (char *)place.all->data;
    d->lock = SDL_CreateMutex();
    d->wrote = SDL_CreateCond();
    DecodeJob job = {d, book, skip, 0, 0, 0, BOOK_DECODE_UNCONVERTIBLE};
    PaginateSteps *steps = d->lock && d->wrote ? paginate_start(ctx, NULL, NULL) : NULL;
    SDL_Thread *thread = steps ? SDL_CreateThread(decode_job, &job) : NULL;
    if (thread == NULL) {
        if (steps)
            free(paginate_finish(steps));
        d->sink = NULL;
        decode_paged_drop(&place);
        return 1;
    }
    read_fault_watch(place.all->data, (size_t)place.all->length);
    int paged = decode_paginate(d, &job, place.all, steps, poll, arg);
    if (paged < 0)
        decode_stop(d);
    SDL_WaitThread(thread, NULL);
    d->sink = NULL;
    read_fault_unwatch();
    read_fault_watch(book->data, (size_t)book->length);
    if (paged == 0 && d->written == 0) {
        /* Nothing to map, as a file of no bytes cannot be. */
        free(paginate_finish(steps));
        decode_paged_drop(&place);
        *failure = BOOK_DECODE_UNMAPPED;
        return -1;
    }
    if (paged == 0) {
        SDL_MemSpan text = *place.all;
        text.length = (Sint32)d->written;
        paginate_step(steps, &text, 1);
        *pages = paginate_finish(steps);
        *span = SDL_mmap(place.file, (int)d->written, SDL_MMAP_READ, 0);
        if (*span == NULL) {
            free(*pages);
            *pages = NULL;
            *failure = BOOK_DECODE_UNMAPPED;
            decode_paged_drop(&place);
            return -1;
        }
        SDL_munmap(place.all);
        *file = place.file;
        return 0;
    }
    free(paginate_finish(steps));
    decode_paged_drop(&place);
    if (paged < 0) {
        *failure = BOOK_DECODE_ABANDONED;
        return -1;
    }
    if (job.failure == BOOK_DECODE_UNCONVERTIBLE && os_disk_full(job.error))
        return 1;
    *failure = job.failure;
    errno = job.error;
    return -1;
}

int book_decode_paged(const SDL_MemSpan *book, size_t skip, const char *encoding, Charactron *ctx,
                      PaginatePoll poll, void *arg, SDL_MMap **file, SDL_MemSpan **span,
                      Sint32 **pages, BookDecodeFailure *failure) {
    *pages = NULL;
    *failure = BOOK_DECODE_UNCONVERTIBLE;
    Decoder *d = (Decoder *)calloc(1, sizeof *d);
    if (!d)
        return -1;
    d->file = INVALID_HANDLE_VALUE;
    d->unit = decode_unit(encoding);
    d->converter = os_converter_open(encoding);
    if (!d->converter) {
        *failure = BOOK_DECODE_MISSING;
        decode_release(d);
        return -1;
    }
    decode_choose(d, encoding, 1);
    int result = decode_paged(d, book, skip, ctx, poll, arg, file, span, pages, failure);
    decode_release(d);
    if (result <= 0)
        return result;
    /* The places one after another, and pagination after the conversion. */
    return book_decode(book, skip, encoding, poll, arg, file, span, failure);
}

int book_decode(const SDL_MemSpan *book, size_t skip, const char *encoding, PaginatePoll poll,
                void *arg, SDL_MMap **file, SDL_MemSpan **span, BookDecodeFailure *failure) {
    return decode_book(book, skip, encoding, 1, poll, arg, file, span, failure);
}

int book_decode_iconv(const SDL_MemSpan *book, size_t skip, const char *encoding, PaginatePoll poll,
                      void *arg, SDL_MMap **file, SDL_MemSpan **span, BookDecodeFailure *failure) {
    return decode_book(book, skip, encoding, 0, poll, arg, file, span, failure);
}

const char *book_decode_way(const char *encoding) {
    Decoder *d = (Decoder *)calloc(1, sizeof *d);
    if (!d)
        return "iconv";
    decode_choose(d, encoding, 1);
    static const char *const WAYS[] = {"iconv", "bytes", "pairs", "utf16"};
    const char *way = WAYS[d->way];
    if (d->way == DECODE_PAIRS)
        pair_table_free(&d->pairs);
    free(d);
    return way;
}
