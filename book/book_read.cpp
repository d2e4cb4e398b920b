/* Reading a shown book under the fault guard, and putting the engine back
 * when the reading is abandoned half way through a page. */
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
    CharactronSaved state;
    charactron_save(ctx, &state);
    book_reading_now = book;
    book_reading_left_stale = 0;
    int result = read_fault_run(book_reading, &reading);
    book_reading_now = NULL;
    if (result == 0 && !book_reading_left_stale)
        return 0;
    if (result != 0)
        charactron_restore(ctx, &state);
    fprintf(stderr, "Book %s changed while open; left\n", book->path);
    return -1;
}
