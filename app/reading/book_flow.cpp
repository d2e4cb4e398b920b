#include "app/reading/book_flow.h"

#include "app/find/book_search.h"
#include "app/settings/command_line.h"
#include "app/reading/pagination_progress.h"
#include "app/reading/reader.h"
#include "app/places/saved_places.h"
#include "book/book_open.h"

typedef struct BookVisit {
    Program *program;
    Reader reader;
    BookLayout layout;
    int reflow; /* the layout the book opens in */
    int chosen; /* for the book, not by default */
    PaginationProgress *progress;
    int shown;  /* the book was laid out and read */
    int resume; /* opened at the saved place, if any */
} BookVisit;

/* The command line's choice, else the one saved with the book's place, else
 * the settings' default (the only one that is not the book's own). */
static int visit_reflow(const Program *program, const char *path, int *chosen) {
    Place saved;
    *chosen = 1;
    if (program->settings.reflow_chosen)
        return program->settings.reflow;
    if (place_lookup(path, &saved) > 0 && saved.reflow != PLACE_REFLOW_UNSET)
        return saved.reflow;
    *chosen = 0;
    return program->settings.reflow;
}

/* A reflow left by the input that leaves the book leaves it unread, as its
 * pagination does; one that fails for want of memory shows it as designed. */
static void visit_read(Charactron *ctx, Book *book, void *arg) {
    BookVisit *visit = (BookVisit *)arg;
    if (visit->reflow &&
        book_layout_choose(&visit->layout, ctx, 1, progress_poll, visit->progress) != 0 &&
        visit->progress->abandoned) {
        visit->reader.ended = visit->progress->quit ? READER_QUIT : READER_LEFT;
        return;
    }
    visit->layout.chosen = visit->chosen;
    if (visit->resume) {
        /* The place is a byte offset, found in the pages of the layout
         * chosen. */
        Sint32 offset = place_recall(visit->reader.path);
        if (offset >= 0)
            visit->reader.view.page = page_of_offset(book_layout_pages(&visit->layout), offset);
    }
    reader_lay_out(&visit->reader, &visit->layout);
    visit->shown = 1;
    reader_loop(&visit->reader, visit->program, book_layout_pages(&visit->layout), book->text);
}

/* A book whose file changes on disk while it is shown is left as if the
 * user had left it, but its place is not saved: the page table no longer
 * says where its pages are. */
static int visit_book_from(Program *program, const char *path, int resume) {
    Book book;
    PaginationProgress progress;
    BookVisit visit;

    progress_begin(&progress, base_name(path), program);
    visit.reflow = visit_reflow(program, path, &visit.chosen);
    if (book_open_as(&book, program->ctx, path, program->settings.encoding, progress_poll,
                     &progress) < 0)
        return progress.quit ? VISIT_QUIT : progress.abandoned ? VISIT_LEFT : VISIT_NOT_SHOWN;
    book_name = base_name(path);
    visit.program = program;
    visit.progress = &progress;
    visit.shown = 0;
    visit.resume = resume;
    book_layout_begin(&visit.layout, book.text, book.pages);
    reader_begin(&visit.reader, book.pages, path);
    if (book_guarded_run(&book, program->ctx, visit_read, &visit) == 0 && visit.shown)
        place_store(path, book_layout_pages(&visit.layout)[visit.reader.view.page],
                    reader_reflow_choice(&visit.reader));
    book_layout_free(&visit.layout);
    book_close(&book);
    return visit.reader.ended == READER_QUIT ? VISIT_QUIT : VISIT_LEFT;
}

int visit_book(Program *program, const char *path) {
    return visit_book_from(program, path, 0);
}

int visit_book_at_place(Program *program, const char *path) {
    return visit_book_from(program, path, 1);
}
