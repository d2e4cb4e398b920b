/* Opening a book into its screen, and its place saved when it is left
 * (book_flow.h). */
#include "app/reading/book_flow.h"

#include <stdio.h>
#include <stdlib.h>

#include "app/reading/book_screen.h"
#include "app/reading/page_marks.h"
#include "app/reading/pagination_progress.h"
#include "app/screens/screen_loop.h"
#include "app/settings/command_line.h"
#include "book/book_open.h"

/* The screen and what it was opened with, released together. */
typedef struct BookVisit {
    BookScreen screen;
    Book book;
    BookLayout layout;
} BookVisit;

/* The command line's choice, else the one saved with the book's place, else
 * the settings' default (the only one that is not the book's own). */
static int visit_reflow(const Program *program, const Place *saved, int *chosen) {
    *chosen = 1;
    if (program->settings.reflow_chosen)
        return program->settings.reflow;
    if (saved && saved->reflow != PLACE_REFLOW_UNSET)
        return saved->reflow;
    *chosen = 0;
    return program->settings.reflow;
}

/* A book whose file changed on disk while it was shown is left as if the
 * reader had left it, but its place is not saved: the page table no longer
 * says where its pages are. Leaving saves what the keeper says. */
static void visit_leave(Screen *screen, Program *program) {
    BookVisit *visit = (BookVisit *)screen;
    BookScreen *book = &visit->screen;
    book_screen_leaving(book, program);
    if (!visit->book.changed)
        keeper_leave(&book->keeper, book_screen_pages(book)[book->view.page],
                     book_screen_reflow_choice(book));
    book_layout_free(&visit->layout);
    book_close(&visit->book);
    free(visit);
}

static const ScreenCalls VISIT_CALLS = {book_screen_show,
                                        book_screen_act,
                                        book_screen_resize,
                                        visit_leave,
                                        book_screen_idle,
                                        book_screen_gone,
                                        NULL};

typedef struct VisitOpening {
    BookVisit *visit;
    Program *program;
    PaginationProgress *progress;
    int reflow, chosen, resume;
    Sint32 had;         /* the offset of the place saved, or -1 */
    const Place *saved; /* that place, with its marks; or null */
    int outcome;
} VisitOpening;

/* The marks saved with the place, and a book opened at page 1 while it has
 * a place elsewhere says where r goes. */
static void visit_begin_reading(VisitOpening *opening) {
    BookScreen *book = &opening->visit->screen;
    const Place *saved = opening->saved;
    PlaceMarks marks;
    char said[BOOK_NOTICE];

    marks_begin(&marks, saved ? saved->marks : NULL, saved ? saved->marks_count : 0,
                book->span->length);
    keeper_use_marks(&book->keeper, marks.at, marks.count);
    if (opening->resume || opening->had < 0)
        return;
    Sint32 page = page_of_offset(book_screen_pages(book), opening->had);
    if (page != book->view.page) {
        snprintf(said, sizeof said, "r: back to page %ld", (long)page);
        book_screen_notice(book, said);
    }
}

/* A reflow left by the input that leaves the book leaves it unread, as its
 * pagination does; one that fails for want of memory shows it as designed.
 * The place is a byte offset, found in the pages of the layout chosen. */
static void visit_lay_out(Charactron *ctx, Book *, void *arg) {
    VisitOpening *opening = (VisitOpening *)arg;
    BookVisit *visit = opening->visit;
    if (opening->reflow &&
        book_layout_choose(&visit->layout, ctx, 1, progress_poll, opening->progress) != 0 &&
        opening->progress->abandoned) {
        opening->outcome = opening->progress->quit ? VISIT_QUIT : VISIT_LEFT;
        return;
    }
    visit->layout.chosen = opening->chosen;
    if (opening->resume && opening->had >= 0)
        visit->screen.view.page = page_of_offset(book_layout_pages(&visit->layout), opening->had);
    /* Kept until the reader moves, wherever the book opened. */
    visit->screen.keeper.had = opening->had;
    book_screen_lay_out(&visit->screen, &visit->layout);
    visit_begin_reading(opening);
    opening->outcome = VISIT_SHOWN;
}

static int visit_outcome(Program *program, int outcome) {
    if (outcome == VISIT_QUIT)
        screens_quit(program);
    return outcome;
}

Screen *book_flow_open(Program *program, const char *path, int resume, int *outcome) {
    PaginationProgress progress;
    BookVisit *visit = (BookVisit *)calloc(1, sizeof *visit);
    if (!visit) {
        *outcome = VISIT_NOT_SHOWN;
        return NULL;
    }
    Place saved;
    PlaceTold told;
    int has_place = place_lookup_told(path, &saved, &told) > 0;
    VisitOpening opening = {
        visit, program, &progress, 0, 0, resume, -1, has_place ? &saved : NULL, VISIT_LEFT};
    progress_begin(&progress, base_name(path), program);
    opening.reflow = visit_reflow(program, has_place ? &saved : NULL, &opening.chosen);
    opening.had = has_place ? saved.offset : -1;
    if (book_open_as(&visit->book, program->ctx, path, program->settings.encoding, progress_poll,
                     &progress) < 0) {
        free(visit);
        *outcome = visit_outcome(program, progress.quit        ? VISIT_QUIT
                                          : progress.abandoned ? VISIT_LEFT
                                                               : VISIT_NOT_SHOWN);
        return NULL;
    }
    book_layout_begin(&visit->layout, visit->book.text, visit->book.pages);
    book_layout_fit(&visit->layout, program->ctx);
    book_screen_begin(&visit->screen, visit->book.pages, visit->book.text, path);
    book_screen_guard(&visit->screen, &visit->book);
    visit->screen.screen.calls = &VISIT_CALLS;
    book_guarded_run(&visit->book, program->ctx, visit_lay_out, &opening);
    if (opening.outcome != VISIT_SHOWN) {
        book_layout_free(&visit->layout);
        book_close(&visit->book);
        free(visit);
        *outcome = visit_outcome(program, opening.outcome);
        return NULL;
    }
    *outcome = VISIT_SHOWN;
    return &visit->screen.screen;
}
