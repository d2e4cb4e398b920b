#include <stdio.h>
#include <stdlib.h>

#include "app/lectov_app.h"
#include "app/reader.h"

const char *book_name;

/* Each failure releases what was obtained so far, always in the order page
 * table, span, handle. */
void run_book(Charactron *ctx, const char *path) {
    SDL_MMap *book;
    Uint64 length;
    SDL_MemSpan *span;
    Sint32 *pages;
    PaginationProgress progress;
    Sint32 page;

    book = SDL_mmap_open(path, SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    if (!book) {
        fprintf(stderr, "Couldn't mmap %s (%p): %s\n", path, (void *)book, SDL_GetError());
        return;
    }
    if (SDL_mmap_len(book, &length) < 0) {
        fprintf(stderr, "Couldn't read length of file\n");
        SDL_mmap_close(book);
        return;
    }
    if (length > SDL_mmap_maxchunk()) {
        fprintf(stderr, "Memory model is too small to map this file");
        SDL_mmap_close(book);
        return;
    }
    /* The bound above keeps the length within an int. */
    span = SDL_mmap(book, (int)length, SDL_MMAP_READ, 0);
    if (!span) {
        fprintf(stderr, "Couldn't map into memory\n");
        SDL_mmap_close(book);
        return;
    }
    progress_begin(&progress, base_name(path));
    pages = paginate_polled(ctx, span, progress_poll, &progress);
    if (!pages) {
        /* A book left while it was paginated is no failure. */
        if (!progress.abandoned)
            fprintf(stderr, "Couldn't pageify text!\n");
        SDL_munmap(span);
        SDL_mmap_close(book);
        return;
    }
    fprintf(stderr, "Book has %ld pages\n", (long)pages[0]);
    book_name = base_name(path);
    page = read_book(ctx, pages, span, path);
    place_remember(path, pages[page]);
    free(pages);
    SDL_munmap(span);
    SDL_mmap_close(book);
}
