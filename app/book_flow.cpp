#include "app/lectov_app.h"
#include "book/book_open.h"

const char *book_name;

static void run_book_view(Charactron *ctx, Book *book, void *arg) {
    (void)arg;
    view_book(ctx, book->pages, book->text);
}

/* A book whose file changes on disk while it is shown is left as if the
 * user had left it. */
void run_book(Charactron *ctx, const char *path) {
    Book book;

    if (book_open(&book, ctx, path, NULL, NULL) < 0)
        return;
    book_name = base_name(path);
    book_read(&book, ctx, run_book_view, NULL);
    book_close(&book);
}
