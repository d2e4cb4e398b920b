/* A book opened for reading, the one way the viewer and the renderer open
 * books: mapped whole, decoded to UTF-8 when it is in another encoding,
 * paginated, and left without harm when its file changes on disk. */
#ifndef BOOK_OPEN_H
#define BOOK_OPEN_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

typedef struct Book {
    const char *path;        /* not owned */
    SDL_MMap *file;          /* the book's file */
    SDL_MemSpan *span;       /* all of it, as it is on disk */
    SDL_MMap *decoded_file;  /* its UTF-8 copy, or null for a UTF-8 book */
    SDL_MemSpan *decoded;    /* all of the copy, or null */
    const SDL_MemSpan *text; /* what is paginated and shown: decoded or span */
    Sint32 *pages;           /* the page table of text */
} Book;

/* Maps, decodes and paginates the book at path, saying on standard error
 * what it does, as the viewer's book flow does ("Book has %ld pages\n" last).
 * poll is passed to paginate_polled; a book it abandons is left without a
 * message. 0 with book filled; -1 when the book is not to be shown, with
 * nothing left to release. */
int book_open(Book *book, Charactron *ctx, const char *path, PaginatePoll poll, void *arg);

/* Runs read(ctx, book, arg), the one place where a shown book is read. When
 * the book's file changes under it, read is abandoned, the engine's drawing
 * state is put back as it was, and the result is -1; else 0. */
typedef void (*BookReader)(Charactron *ctx, Book *book, void *arg);
int book_guarded_run(Book *book, Charactron *ctx, BookReader read, void *arg);

/* Frees the page table, then the span and the file (the copy's first). */
void book_close(Book *book);

#endif
