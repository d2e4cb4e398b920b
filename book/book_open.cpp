/* The book flow up to the viewer: open, length, bound, map, decode,
 * paginate. Each failure prints its one line and releases what was obtained,
 * always page table first, then spans, then files. */
#include "book/book_open.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "book/book_decode.h"
#include "book/text_encoding.h"
#include "platform/read_fault.h"
#include "text_engine/charactron.h"

static const char *book_stage = "paginating";
static const ChapterPatterns *book_chapter_patterns;

void book_use_chapter_patterns(const ChapterPatterns *patterns) {
    book_chapter_patterns = patterns;
}

const char *book_open_stage(void) {
    return book_stage;
}

static void book_changed(const Book *book) {
    fprintf(stderr, "Book %s changed while open; left\n", book->path);
}

static int book_map(Book *book) {
    Uint64 length;
    book->file = SDL_mmap_open(book->path, SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    if (!book->file) {
        fprintf(stderr, "Couldn't mmap %s (%p): %s\n", book->path, (void *)book->file,
                SDL_GetError());
        return -1;
    }
    /* Before anything is read: a change from here on is noticed later. */
    book->stamped = os_file_stamp(book->path, &book->stamp) == 0;
    if (SDL_mmap_len(book->file, &length) < 0) {
        fprintf(stderr, "Couldn't read length of file\n");
        return -1;
    }
    if (length > SDL_mmap_maxchunk()) {
        fprintf(stderr, "Memory model is too small to map this file");
        return -1;
    }
    /* The bound above keeps the length within an int. */
    book->span = SDL_mmap(book->file, (int)length, SDL_MMAP_READ, 0);
    if (!book->span) {
        fprintf(stderr, "Couldn't map into memory\n");
        return -1;
    }
    book->text = book->span;
    return 0;
}

typedef struct BookPoll {
    PaginatePoll poll;
    void *arg;
    int abandoned; /* by the caller's poll: the reader left the book */
} BookPoll;

/* A book whose pages vanished is read on over zero pages; the next poll
 * stops what reads it. */
static int book_poll(void *arg, Sint32 offset, Sint32 length) {
    BookPoll *caller = (BookPoll *)arg;
    if (read_fault_seen())
        return 1;
    if (caller->poll && caller->poll(caller->arg, offset, length))
        caller->abandoned = 1;
    return caller->abandoned;
}

/* -1 to leave the book, after its message; 0 to read it as it is. */
static int book_decode_failed(Book *book, const TextEncoding *encoding, BookDecodeFailure failure) {
    switch (failure) {
    case BOOK_DECODE_ABANDONED:
        return -1;
    case BOOK_DECODE_CHANGED:
        book_changed(book);
        return -1;
    case BOOK_DECODE_TOO_LONG:
        fprintf(stderr, "Memory model is too small to map this file: %s, converted from %s\n",
                book->path, encoding->name);
        return -1;
    case BOOK_DECODE_UNMAPPED:
        fprintf(stderr, "Couldn't map into memory\n");
        return -1;
    case BOOK_DECODE_MISSING:
        fprintf(stderr, "Book %s is in %s, which this system cannot convert; shown as it is\n",
                book->path, encoding->name);
        return 0;
    default:
        fprintf(stderr, "Couldn't convert %s from %s: %s; shown as it is\n", book->path,
                encoding->name, strerror(errno));
        return 0;
    }
}

static int book_tell_encoding(Book *book, const char *named, BookPoll *poll,
                              TextEncoding *encoding) {
    if (named && named[0]) {
        text_encoding_named(book->span, named, encoding);
        return 0;
    }
    char locale[TEXT_ENCODING_NAME];
    if (os_locale_encoding(locale, sizeof locale) != 0)
        locale[0] = '\0';
    int result = text_encoding_detect(book->span, locale, book_poll, poll, encoding);
    if (read_fault_seen()) {
        book_changed(book);
        return -1;
    }
    return result;
}

/* A UTF-8 book is left as it is. A book that can't be converted is shown as
 * it is too, as it would be without this step. */
static int book_decode_step(Book *book, Charactron *ctx, const char *named, BookPoll *poll) {
    TextEncoding encoding;
    if (book_tell_encoding(book, named, poll, &encoding) < 0)
        return -1;
    if (!encoding.convert[0])
        return 0;
    BookDecodeFailure failure;
    book_stage = "converting";
    int result =
        book_decode_paged(book->span, encoding.skip, encoding.convert, ctx, book_poll, poll,
                          &book->decoded_file, &book->decoded, &book->pages, &failure);
    book_stage = "paginating";
    if (result < 0)
        return book_decode_failed(book, &encoding, failure);
    fprintf(stderr, "Book is in %s, shown as UTF-8\n", encoding.name);
    book->text = book->decoded;
    return 0;
}

/* The headings are looked for in what pagination is about to read: at each
 * poll, up to BOOK_CHAPTERS_AHEAD past the page reached, so that the search
 * never reads a page that pagination has given back (it would stay in
 * memory), and pagination finds the text in the processor's caches. */
#define BOOK_CHAPTERS_AHEAD (512 << 10)

typedef struct BookPaginatePoll {
    BookPoll *poll;
    ChapterScan *chapters;
} BookPaginatePoll;

static int book_paginate_poll(void *arg, Sint32 offset, Sint32 length) {
    BookPaginatePoll *paginating = (BookPaginatePoll *)arg;
    if (book_poll(paginating->poll, offset, length))
        return 1;
    Sint32 ahead = length - offset > BOOK_CHAPTERS_AHEAD ? offset + BOOK_CHAPTERS_AHEAD : length;
    chapter_scan_to(paginating->chapters, ahead, offset);
    return 0;
}

/* The headings of a text paginated already (as it was converted), in one
 * pass over it that gives its pages back as it goes, as pagination does;
 * contents that memory did not suffice for are left empty. */
static void book_chapters_after(Book *book) {
    ChapterScan *chapters = chapter_scan_begin(book->text, book_chapter_patterns);
    Sint32 length = book->text->length;
    if (!chapters)
        return;
    for (Sint32 done = 0; done < length; done += BOOK_CHAPTERS_AHEAD)
        chapter_scan_to(chapters,
                        length - done > BOOK_CHAPTERS_AHEAD ? done + BOOK_CHAPTERS_AHEAD : length,
                        done);
    if (read_fault_seen())
        chapter_scan_free(chapters);
    else
        chapter_scan_end(chapters, &book->chapters);
}

/* Contents that memory did not suffice for are left empty: the book is
 * shown all the same. */
static int book_paginate(Book *book, Charactron *ctx, BookPoll *poll) {
    BookPaginatePoll paginating = {poll, chapter_scan_begin(book->text, book_chapter_patterns)};
    if (paginating.chapters)
        book->pages = paginate_polled(ctx, book->text, book_paginate_poll, &paginating);
    else
        book->pages = paginate_polled(ctx, book->text, book_poll, poll);
    if (book->pages && !read_fault_seen() && paginating.chapters)
        chapter_scan_end(paginating.chapters, &book->chapters);
    else
        chapter_scan_free(paginating.chapters);
    if (read_fault_seen()) {
        book_changed(book);
        return -1;
    }
    /* A book left while it was paginated is no failure. */
    if (!book->pages && poll->abandoned)
        return -1;
    if (!book->pages) {
        fprintf(stderr, "Couldn't pageify text!\n");
        return -1;
    }
    return 0;
}

int book_open_as(Book *book, Charactron *ctx, const char *path, const char *encoding,
                 PaginatePoll poll, void *arg) {
    BookPoll caller = {poll, arg, 0};
    memset(book, 0, sizeof *book);
    book->path = path;
    read_fault_install(charactron_font(ctx), CHARACTRON_FONT_SIZE);
    if (book_map(book) < 0) {
        book_close(book);
        return -1;
    }
    read_fault_forget();
    read_fault_watch(book->span->data, (size_t)book->span->length);
    if (book_decode_step(book, ctx, encoding, &caller) < 0) {
        book_close(book);
        return -1;
    }
    if (book->decoded)
        read_fault_watch(book->decoded->data, (size_t)book->decoded->length);
    /* A converted book may have been paginated as it was converted: its
     * pagination is told as done, and may still be left. */
    if (book->pages && book_poll(&caller, book->text->length, book->text->length)) {
        if (read_fault_seen())
            book_changed(book);
        book_close(book);
        return -1;
    }
    if (book->pages)
        book_chapters_after(book);
    if (!book->pages && book_paginate(book, ctx, &caller) < 0) {
        book_close(book);
        return -1;
    }
    fprintf(stderr, "Book has %ld pages\n", (long)book->pages[0]);
    return 0;
}

int book_open(Book *book, Charactron *ctx, const char *path, PaginatePoll poll, void *arg) {
    return book_open_as(book, ctx, path, NULL, poll, arg);
}

int book_stale(const Book *book) {
    OsFileStamp now;
    if (!book->stamped || os_file_stamp(book->path, &now) != 0)
        return 0;
    return now.size != book->stamp.size || now.modified != book->stamp.modified;
}

void book_close(Book *book) {
    read_fault_unwatch();
    free(book->pages);
    chapters_free(&book->chapters);
    if (book->decoded)
        SDL_munmap(book->decoded);
    SDL_mmap_close(book->decoded_file);
    if (book->span)
        SDL_munmap(book->span);
    SDL_mmap_close(book->file);
    memset(book, 0, sizeof *book);
}
