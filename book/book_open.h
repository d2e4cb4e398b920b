/* A book opened for reading, the one way the viewer and the renderer open
 * books: mapped whole, decoded to UTF-8 when it is in another encoding,
 * paginated, and left without harm when its file changes on disk. */
#ifndef BOOK_OPEN_H
#define BOOK_OPEN_H

#include <SDL.h>

#include "book/chapters.h"
#include "mapped_files/SDL_mmap.h"
#include "platform/os.h"
#include "text_engine/pagination.h"

typedef struct Book {
    const char *path;        /* not owned */
    SDL_MMap *file;          /* the book's file */
    SDL_MemSpan *span;       /* all of it, as it is on disk */
    SDL_MMap *decoded_file;  /* its UTF-8 copy, or null for a UTF-8 book */
    SDL_MemSpan *decoded;    /* all of the copy, or null */
    const SDL_MemSpan *text; /* what is paginated and shown: decoded or span */
    Sint32 *pages;           /* the page table of text */
    Chapters chapters;       /* its contents, found while it was paginated */
    OsFileStamp stamp;       /* the file's as it was opened */
    int stamped;             /* stamp was read */
    int changed;             /* left for a change of its file, and said so */
} Book;

/* Maps, decodes and paginates the book at path, saying on standard error
 * what it does, as the viewer's book flow does ("Book has %ld pages\n" last).
 * poll is asked as paginate_polled asks it, also while the book's encoding
 * is told and while it is converted; a book it abandons is left without a
 * message. 0 with book filled; -1 when the book is not to be shown, with
 * nothing left to release. */
int book_open(Book *book, Charactron *ctx, const char *path, PaginatePoll poll, void *arg);

/* The reader's heading patterns for the books opened from now on (not
 * owned; null for none), beside the headings found without them. */
void book_use_chapter_patterns(const ChapterPatterns *patterns);

/* book_open with the encoding the reader names (iconv's name; "UTF-8" reads
 * the book as it is) instead of the one detected; null or "" detects it. */
int book_open_as(Book *book, Charactron *ctx, const char *path, const char *encoding,
                 PaginatePoll poll, void *arg);

/* What the book being opened is going through when its poll is asked, for
 * the caption: "converting" while it is converted to UTF-8, else
 * "paginating" (the census that tells its encoding counts as the start of
 * pagination, at 0%). */
const char *book_open_stage(void);

/* 1 when the file at the book's path is no longer the one opened: its size
 * or its time of last writing differ (a book rewritten in place, whatever
 * its new size, or replaced). 0 while it is the same, and when there is no
 * file to look at any more (the open file still holds what is shown). */
int book_stale(const Book *book);

/* Runs read(ctx, book, arg), one call of the viewer that reads the shown
 * book's bytes. When the book's file fails under it (cut short), read is
 * abandoned, the engine's drawing state is put back as it was, the book is
 * changed (said once: "Book PATH changed while open; left") and the result
 * is -1; else 0. */
typedef void (*BookReader)(Charactron *ctx, Book *book, void *arg);
int book_guarded_run(Book *book, Charactron *ctx, BookReader read, void *arg);

/* For the viewer before it shows a page: 1 when the book is changed, or its
 * file is found stale now (then said as for a fault), and the viewer is to
 * leave it at once. */
int book_read_stale(Book *book);

/* Frees the page table and the contents, then the span and the file (the
 * copy's first). */
void book_close(Book *book);

#endif
