/* Reading a shown book under the fault guard, and putting the engine back
 * when the reading is abandoned half way through a page. */
#include <stdio.h>

#include "book/book_open.h"
#include "platform/read_fault.h"

#define BOOK_SURFACES 4

/* What the layout and the grid operations change while they draw. */
typedef struct EngineState {
    Uint32 flags;
    Sint16 column;
    Sint16 row;
    Sint8 cells_left;
    Sint8 direction;
    SDL_Surface *surfaces[BOOK_SURFACES];
    Uint32 locked[BOOK_SURFACES];
} EngineState;

static EngineState engine_save(const Charactron *ctx) {
    EngineState state;
    state.flags = ctx->flags;
    state.column = ctx->column;
    state.row = ctx->row;
    state.cells_left = ctx->cells_left;
    state.direction = ctx->direction;
    state.surfaces[0] = ctx->canvas;
    state.surfaces[1] = ctx->glyphs;
    state.surfaces[2] = ctx->display;
    state.surfaces[3] = SDL_GetVideoSurface();
    for (int i = 0; i < BOOK_SURFACES; i++)
        state.locked[i] = state.surfaces[i] ? state.surfaces[i]->locked : 0;
    return state;
}

/* A blit abandoned between its lock and its unlock leaves the count raised. */
static void engine_restore(Charactron *ctx, const EngineState *state) {
    ctx->flags = state->flags;
    ctx->column = state->column;
    ctx->row = state->row;
    ctx->cells_left = state->cells_left;
    ctx->direction = state->direction;
    for (int i = 0; i < BOOK_SURFACES; i++) {
        SDL_Surface *surface = state->surfaces[i];
        while (surface && surface->locked > state->locked[i])
            SDL_UnlockSurface(surface);
    }
}

typedef struct BookReading {
    Charactron *ctx;
    Book *book;
    BookReader read;
    void *arg;
} BookReading;

static void book_reading(void *arg) {
    BookReading *reading = (BookReading *)arg;
    reading->read(reading->ctx, reading->book, reading->arg);
}

/* The book being read, for the reader's look at its file. */
static const Book *book_reading_now;
static int book_reading_left_stale;

int book_read_stale(void) {
    if (!book_reading_now)
        return 0;
    if (!book_reading_left_stale)
        book_reading_left_stale = book_stale(book_reading_now);
    return book_reading_left_stale;
}

int book_guarded_run(Book *book, Charactron *ctx, BookReader read, void *arg) {
    BookReading reading = {ctx, book, read, arg};
    EngineState state = engine_save(ctx);
    book_reading_now = book;
    book_reading_left_stale = 0;
    int result = read_fault_run(book_reading, &reading);
    book_reading_now = NULL;
    if (result == 0 && !book_reading_left_stale)
        return 0;
    if (result != 0)
        engine_restore(ctx, &state);
    fprintf(stderr, "Book %s changed while open; left\n", book->path);
    return -1;
}
