#include "app/book_flow.h"

#include "app/book_search.h"
#include "app/command_line.h"
#include "app/pagination_progress.h"
#include "app/reader.h"
#include "app/saved_places.h"
#include "book/book_open.h"

typedef struct BookVisit {
    Program *program;
    Reader reader;
} BookVisit;

static void visit_read(Charactron *, Book *book, void *arg) {
    BookVisit *visit = (BookVisit *)arg;
    reader_loop(&visit->reader, visit->program, book->pages, book->text);
}

/* A book whose file changes on disk while it is shown is left as if the
 * user had left it, but its place is not saved: the page table no longer
 * says where its pages are. */
static int visit_book_from(Program *program, const char *path, int resume) {
    Book book;
    PaginationProgress progress;
    BookVisit visit;

    progress_begin(&progress, base_name(path), program);
    if (book_open(&book, program->ctx, path, progress_poll, &progress) < 0)
        return progress.quit ? VISIT_QUIT : progress.abandoned ? VISIT_LEFT : VISIT_NOT_SHOWN;
    book_name = base_name(path);
    visit.program = program;
    reader_begin(&visit.reader, book.pages, path);
    if (resume) {
        Sint32 offset = place_recall(path);
        if (offset >= 0)
            visit.reader.view.page = page_of_offset(book.pages, offset);
    }
    if (book_guarded_run(&book, program->ctx, visit_read, &visit) == 0)
        place_remember(path, book.pages[visit.reader.view.page]);
    book_close(&book);
    return visit.reader.ended == READER_QUIT ? VISIT_QUIT : VISIT_LEFT;
}

int visit_book(Program *program, const char *path) {
    return visit_book_from(program, path, 0);
}

int visit_book_at_place(Program *program, const char *path) {
    return visit_book_from(program, path, 1);
}
