#include "app/lectov_app.h"
#include "app/reader.h"
#include "book/book_open.h"

const char *book_name;

typedef struct BookVisit {
    const char *path;
    int resume;  /* open at the saved place, if any */
    Sint32 page; /* the page shown when the book was left */
} BookVisit;

static void run_book_view(Charactron *ctx, Book *book, void *arg) {
    BookVisit *visit = (BookVisit *)arg;
    Sint32 page = 1;
    if (visit->resume) {
        Sint32 offset = place_recall(visit->path);
        if (offset >= 0)
            page = page_of_offset(book->pages, offset);
    }
    visit->page = read_book_from(ctx, book->pages, book->text, visit->path, page);
}

/* A book whose file changes on disk while it is shown is left as if the
 * user had left it, but its place is not saved: the page table no longer
 * says where its pages are. */
static void run_book_visit(Charactron *ctx, const char *path, int resume) {
    Book book;
    PaginationProgress progress;
    BookVisit visit = {path, resume, 1};

    progress_begin(&progress, base_name(path));
    if (book_open(&book, ctx, path, progress_poll, &progress) < 0)
        return;
    book_name = base_name(path);
    if (book_read(&book, ctx, run_book_view, &visit) == 0)
        place_remember(path, book.pages[visit.page]);
    book_close(&book);
}

void run_book(Charactron *ctx, const char *path) {
    run_book_visit(ctx, path, 0);
}

void run_book_resumed(Charactron *ctx, const char *path) {
    run_book_visit(ctx, path, 1);
}
