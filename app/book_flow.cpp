#include "app/lectov_app.h"
#include "app/reader.h"
#include "book/book_open.h"

const char *book_name;

typedef struct BookVisit {
    const char *path;
    Sint32 page; /* the page shown when the book was left */
} BookVisit;

static void run_book_view(Charactron *ctx, Book *book, void *arg) {
    BookVisit *visit = (BookVisit *)arg;
    visit->page = read_book(ctx, book->pages, book->text, visit->path);
}

/* A book whose file changes on disk while it is shown is left as if the
 * user had left it, but its place is not saved: the page table no longer
 * says where its pages are. */
void run_book(Charactron *ctx, const char *path) {
    Book book;
    PaginationProgress progress;
    BookVisit visit = {path, 1};

    progress_begin(&progress, base_name(path));
    if (book_open(&book, ctx, path, progress_poll, &progress) < 0)
        return;
    book_name = base_name(path);
    if (book_read(&book, ctx, run_book_view, &visit) == 0)
        place_remember(path, book.pages[visit.page]);
    book_close(&book);
}
