/* Reading a shown book under the fault guard, one call at a time, and
 * putting the engine back when a call is abandoned half way through a
 * page. */
#include <stdio.h>

#include "book/book_open.h"
#include "platform/read_fault.h"
#include "text_engine/charactron.h"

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

static void book_left_changed(Book *book) {
    if (book->changed)
        return;
    book->changed = 1;
    fprintf(stderr, "Book %s changed while open; left\n", book->path);
}

int book_read_stale(Book *book) {
    if (!book->changed && book_stale(book))
        book_left_changed(book);
    return book->changed;
}

int book_guarded_run(Book *book, Charactron *ctx, BookReader read, void *arg) {
    BookReading reading = {ctx, book, read, arg};
    CharactronSaved state;
    charactron_save(ctx, &state);
    if (read_fault_run(book_reading, &reading) == 0)
        return 0;
    charactron_restore(ctx, &state);
    book_left_changed(book);
    return -1;
}
