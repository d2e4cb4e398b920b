/* A book's screen (book_screen.h): the reader's actions, the page shown,
 * the find and go-to prompts and the help page over it, the place kept. */
#include "app/reading/book_screen.h"

#include <stdio.h>
#include <string.h>

#include "app/reading/chapter_moves.h"
#include "app/reading/go_to.h"
#include "app/reading/page_marks.h"
#include "app/reading/pagination_progress.h"
#include "app/screens/help_screen.h"
#include "app/screens/prompt_screen.h"
#include "app/screens/screen_loop.h"
#include "app/settings/command_line.h"
#include "platform/os.h"

#define BOOK_CAPTION 1024

/* ---- Calls that read the book --------------------------------------- */

typedef struct BookCall {
    BookWork work;
    BookScreen *book;
    Program *program;
    void *arg;
} BookCall;

static void book_call(Charactron *, Book *, void *arg) {
    BookCall *call = (BookCall *)arg;
    call->work(call->book, call->program, call->arg);
}

/* Work that reads the book's bytes: under the fault guard when they are a
 * file's, which a fault leaves (book_guarded_run says so). */
void book_screen_read(BookScreen *book, Program *program, BookWork work, void *arg) {
    if (!book->book) {
        work(book, program, arg);
        return;
    }
    BookCall call = {work, book, program, arg};
    if (book_guarded_run(book->book, program->ctx, book_call, &call) != 0)
        book->screen.done = 1;
}

/* ---- The book ------------------------------------------------------- */

const Sint32 *book_screen_pages(const BookScreen *book) {
    return book->layout ? book_layout_pages(book->layout) : book->designed;
}

int book_screen_reflow_choice(const BookScreen *book) {
    if (!book->layout || !book->layout->chosen)
        return PLACE_REFLOW_UNSET;
    return book->layout->reflow;
}

void book_screen_relay(BookScreen *book, Program *program, int reflow) {
    ViewState *view = &book->view;
    const Sint32 *pages = book_layout_pages(book->layout);
    Sint32 offset = pages[view->page], from = view->page;
    PaginationProgress progress;

    book->layout->chosen = 1;
    if (reflow == book->layout->reflow)
        return;
    progress_begin(&progress, book->name, program);
    if (book_layout_choose(book->layout, program->ctx, reflow, progress_poll, &progress) != 0) {
        if (progress.abandoned && !os_quit_requested()) {
            if (progress.quit)
                screens_quit(program);
            else
                book->screen.done = 1;
        }
        return;
    }
    pages = book_layout_pages(book->layout);
    view->count = pages[0];
    if (book->relaid_to == from && book->relaid_from >= 1 && book->relaid_from <= view->count)
        view->page = book->relaid_from;
    else
        view->page = page_of_offset(pages, offset);
    book->relaid_from = from;
    book->relaid_to = view->page;
}

/* r: the page saved, in the layout it was saved in. The reader is then at
 * the place saved, and a save keeps it as it is until the next move. */
static void book_resume(BookScreen *book, Program *program) {
    Place place;
    if (place_lookup(book->path, &place) <= 0)
        return;
    if (book->layout && place.reflow != PLACE_REFLOW_UNSET)
        book_screen_relay(book, program, place.reflow);
    if (!book->screen.done && !program->quit) {
        book->view.page = page_of_offset(book_screen_pages(book), place.offset);
        keeper_returned(&book->keeper, place.offset);
    }
}

/* The page of the match, marked on it; or the words of a failed find. */
static void book_find(BookScreen *book, int direction) {
    const Sint32 *pages = book_screen_pages(book);
    FindMatch match;
    if (find_match_in_book(pages, book->span, book->view.page, book->last, direction, &match)) {
        book->view.page = page_of_offset(pages, match.start);
        book->match = match;
        book->marked = 1;
    } else {
        book->not_found = 1;
    }
}

/* ---- Chapters, marks and notices ------------------------------------ */

void book_screen_notice(BookScreen *book, const char *text) {
    snprintf(book->notice, sizeof book->notice, "%s", text);
    book->notice_shown = 0;
}

/* 1 while the window's notice is the book's. */
static int book_notice_shown(const BookScreen *book, const Program *program) {
    return book->notice[0] && book->notice_shown &&
           strcmp(program->window.line.notice, book->notice) == 0;
}

/* The reader's next input ends the book's notice. */
static void book_notice_end(BookScreen *book, Program *program) {
    if (book_notice_shown(book, program))
        window_notice(&program->window, "", SDL_GetTicks());
    book->notice[0] = '\0';
}

/* The notice is the window's from the first frame after it was given, for
 * the window's time; a notice of another since is left as it is. */
static void book_notice_now(BookScreen *book, Program *program, Uint32 now) {
    if (book->notice[0] && !book->notice_shown) {
        book->notice_shown = 1;
        window_notice(&program->window, book->notice, now);
    } else if (book->notice[0] && !book_notice_shown(book, program)) {
        book->notice[0] = '\0';
    }
}

void book_screen_go(BookScreen *book, Sint32 page) {
    Sint32 from = book->view.page;
    book->view.page = page < 1 ? 1 : page > book->view.count ? book->view.count : page;
    if (book->view.page != from)
        keeper_moved(&book->keeper);
}

/* m: the page shown marked, or its marks taken away, as the notice says. */
static void book_mark(BookScreen *book) {
    const Sint32 *pages = book_screen_pages(book);
    Sint32 page = book->view.page;
    char said[BOOK_NOTICE];
    switch (
        marks_toggle(&book->keeper.marks, pages[page], page_end(pages, page, book->span->length))) {
    case MARKS_MADE:
        snprintf(said, sizeof said, "page %ld marked", (long)page);
        break;
    case MARKS_TAKEN:
        snprintf(said, sizeof said, "mark taken off page %ld", (long)page);
        break;
    default:
        snprintf(said, sizeof said, "%d marks already: take one off first", PLACE_MARKS_MAX);
        book_screen_notice(book, said);
        return;
    }
    keeper_marked(&book->keeper, SDL_GetTicks());
    book_screen_notice(book, said);
}

/* The title of the chapter the page shown is in, "" before the first and
 * where the book has none (its tenths are no chapters). */
static void book_chapter_title(const BookScreen *book, char *title, size_t size) {
    const Sint32 *pages = book_screen_pages(book);
    Sint32 at = chapter_of_page(book->chapters, pages, book->view.page, book->span->length);
    title[0] = '\0';
    if (at >= 0 && !book->chapters->by_percent)
        chapters_title(book->chapters, at, book->span, title, size);
}

/* ---- The prompts over the page -------------------------------------- */

/* The page under a prompt: the page shown, with the prompt's caption. */
static void book_show_read(BookScreen *book, Program *program, void *arg);

static void book_show_under(Screen *under, Program *program, const char *caption) {
    book_screen_read((BookScreen *)under, program, book_show_read, (void *)caption);
}

/* A page other than the one shown is a move of the reader's, unless the
 * layout changed (w) or r went back to the place saved. */
static void book_moved_from(BookScreen *book, Sint32 from) {
    if (book->view.page != from)
        keeper_moved(&book->keeper);
}

static void book_find_read(BookScreen *book, Program *, void *arg) {
    Sint32 from = book->view.page;
    snprintf(book->last, sizeof book->last, "%s", (const char *)arg);
    book_find(book, FIND_FORWARD);
    book_moved_from(book, from);
}

static void book_find_accept(Screen *under, Program *program, const char *typed) {
    book_screen_read((BookScreen *)under, program, book_find_read, (void *)typed);
}

static void book_go_to_accept(Screen *under, Program *, const char *typed) {
    BookScreen *book = (BookScreen *)under;
    Sint32 from = book->view.page;
    book->view.page = go_to_page(typed, book_screen_pages(book), book->span->length);
    book_moved_from(book, from);
}

static const PromptCalls FIND_PROMPT = {"Find: ", prompt_typable, book_find_accept,
                                        book_show_under};
/* The go-to prompt takes digits and a percent sign after them. */
static const PromptCalls GO_TO_PROMPT = {"Go to page: ", go_to_accepts, book_go_to_accept,
                                         book_show_under};

/* ---- The screen ----------------------------------------------------- */

typedef struct BookInput {
    int action;
    const Input *input;
} BookInput;

/* Whether the book was opened from the library, which leaving it returns
 * to: the screen under it on the stack is the library's. */
static int book_over_library(const Program *program, const Screen *screen) {
    const ScreenStack *stack = &program->screens;
    for (int i = 1; i < stack->count; i++)
        if (stack->screens[i] == screen)
            return stack->screens[i - 1]->rows == SCREEN_LIBRARY;
    return 0;
}

/* Every key press shows the page again, as in the viewer; other inputs only
 * when they do something, or end the words of a failed find. */
static void book_act_read(BookScreen *book, Program *program, void *arg) {
    const BookInput *in = (const BookInput *)arg;
    const Input *input = in->input;
    Screen *screen = &book->screen;
    Sint32 from = book->view.page;

    if (input->kind == INPUT_KEY || book->not_found || book->marked || book->notice[0])
        screen->redraw = 1;
    book->not_found = 0;
    book->marked = 0;
    book_notice_end(book, program);

    if (view_turn(&book->view, in->action)) {
        screen->redraw = 1;
        book_moved_from(book, from);
        return;
    }
    switch (in->action) {
    case ACTION_FIND:
        prompt_open(program, screen, &FIND_PROMPT, 0);
        break;
    case ACTION_FIND_AGAIN:
    case ACTION_FIND_BACK:
        if (book->last[0])
            book_find(book, in->action == ACTION_FIND_BACK ? FIND_BACKWARD : FIND_FORWARD);
        book_moved_from(book, from);
        break;
    case ACTION_GO_TO:
        prompt_open(program, screen, &GO_TO_PROMPT,
                    input->character >= '0' && input->character <= '9' ? input->character : 0);
        break;
    case ACTION_NEXT_CHAPTER:
        book_screen_go(book, chapter_next_page(book->chapters, book_screen_pages(book),
                                               book->view.page, book->span->length));
        break;
    case ACTION_PREVIOUS_CHAPTER:
        book_screen_go(book, chapter_previous_page(book->chapters, book_screen_pages(book),
                                                   book->view.page, book->span->length));
        break;
    case ACTION_CONTENTS:
        if (program->contents) {
            Screen *contents = program->contents(program, screen);
            if (contents)
                screens_open(program, contents);
        }
        break;
    case ACTION_MARK:
        book_mark(book);
        break;
    case ACTION_RESUME:
        book_resume(book, program);
        break;
    case ACTION_REFLOW:
        if (book->layout)
            book_screen_relay(book, program, !book->layout->reflow);
        break;
    case ACTION_HELP: {
        GuideScreen guide = guide_book(book_over_library(program, screen));
        help_open(program, screen, &guide, input, book->name);
        break;
    }
    case ACTION_LEAVE:
        screen->done = 1;
        return;
    case ACTION_QUIT:
        return;
    default:
        break;
    }
    if (in->action != ACTION_NONE)
        screen->redraw = 1;
}

void book_screen_act(Screen *screen, Program *program, int action, const Input *input) {
    BookInput in = {action, input};
    book_screen_read((BookScreen *)screen, program, book_act_read, &in);
}

/* The status line's words: the caption, how far the book is read and the
 * chapter there ("book.txt [12/340] 3% CHAPTER II"). */
static void book_status(const char *caption, int percent, const char *chapter, char *out,
                        size_t size) {
    int used = snprintf(out, size, "%s %d%%", caption, percent);
    if (chapter[0] && used >= 0 && (size_t)used < size)
        snprintf(out + used, size - (size_t)used, " %s", chapter);
}

/* arg: the caption of a prompt over the page, or null for the page's own.
 * The page's progress is the keeper's too, to be saved with its place. */
static void book_show_read(BookScreen *book, Program *program, void *arg) {
    const Sint32 *pages = book_screen_pages(book);
    const char *caption = (const char *)arg;
    char own[BOOK_CAPTION], status[BOOK_CAPTION], chapter[CHAPTER_TITLE_MOST + 1];
    int percent = page_percent(pages, book->view.page, book->span->length);

    book_chapter_title(book, chapter, sizeof chapter);
    if (!caption) {
        book_notice_now(book, program, SDL_GetTicks());
        view_caption(&book->view, book->name, own, sizeof own);
        if (book->not_found) {
            size_t used = strlen(own);
            snprintf(own + used, sizeof own - used, " not found: %s", book->last);
        }
        book_status(own, percent, chapter, status, sizeof status);
        caption = own;
    } else {
        snprintf(status, sizeof status, "%s", caption);
    }
    const ReflowBreaks *breaks = book->layout ? book_layout_breaks(book->layout) : NULL;
    view_show(&program->window, program->ctx, book->span, pages, &book->view, breaks,
              book->marked && !arg ? &book->match : NULL, caption, status);
    keeper_show(&book->keeper, pages[book->view.page], book_screen_reflow_choice(book),
                SDL_GetTicks());
    keeper_progress(&book->keeper, percent, chapter);
}

void book_screen_show(Screen *screen, Program *program) {
    book_screen_read((BookScreen *)screen, program, book_show_read, NULL);
}

void book_screen_regrid(BookScreen *book, Program *program) {
    ViewState *view = &book->view;
    const Sint32 *pages = book_screen_pages(book);
    PaginationProgress progress;

    book->screen.redraw = 1;
    if (!book->layout)
        return;
    Sint32 end = view->page < view->count ? pages[view->page + 1] : book->span->length;
    if (book->anchor < pages[view->page] || book->anchor >= end)
        book->anchor = pages[view->page];
    progress_begin(&progress, book->name, program);
    progress.changes = 1;
    if (book_layout_regrid(book->layout, program->ctx, progress_poll, &progress) != 0) {
        if (progress.abandoned && !progress.changed && !os_quit_requested()) {
            if (progress.quit)
                screens_quit(program);
            else
                book->screen.done = 1;
        }
        return;
    }
    pages = book_screen_pages(book);
    view->count = pages[0];
    view->page = page_of_offset(pages, book->anchor);
    /* w at once no longer returns to a page of the other grid. */
    book->relaid_from = book->relaid_to = 0;
}

static void book_regrid_read(BookScreen *book, Program *program, void *) {
    book_screen_regrid(book, program);
}

/* The grid may be another: the book laid out for it. */
void book_screen_resize(Screen *screen, Program *program) {
    book_screen_read((BookScreen *)screen, program, book_regrid_read, NULL);
}

/* The book's place is kept as it is read, unless the book was rewritten
 * meanwhile (the next frame leaves it, its old place kept). */
void book_screen_idle(Screen *screen, Program *, Uint32 now) {
    BookScreen *book = (BookScreen *)screen;
    if (!keeper_due(&book->keeper, now) || (book->book && book_read_stale(book->book)))
        return;
    keeper_poll(&book->keeper, now);
}

/* A book rewritten in place is left before its next frame. */
int book_screen_gone(Screen *screen, Program *) {
    BookScreen *book = (BookScreen *)screen;
    return book->book && book_read_stale(book->book);
}

void book_screen_leaving(BookScreen *book, Program *program) {
    book_notice_end(book, program);
}

/* A book's text in memory holds nothing of the screen's. */
static void book_screen_leave(Screen *screen, Program *program) {
    book_screen_leaving((BookScreen *)screen, program);
}

static const ScreenCalls BOOK_SCREEN_CALLS = {book_screen_show,
                                              book_screen_act,
                                              book_screen_resize,
                                              book_screen_leave,
                                              book_screen_idle,
                                              book_screen_gone,
                                              NULL};

void book_screen_begin(BookScreen *book, const Sint32 *pages, const SDL_MemSpan *span,
                       const char *path) {
    memset(book, 0, sizeof *book);
    screen_begin(&book->screen, &BOOK_SCREEN_CALLS, SCREEN_BOOK);
    book->view.page = 1;
    book->view.count = pages[0];
    book->path = path;
    book->name = base_name(path);
    book->designed = pages;
    book->span = span;
    book->anchor = -1;
    keeper_begin(&book->keeper, path, pages[1], PLACE_REFLOW_UNSET, -1, SDL_GetTicks());
}

void book_screen_lay_out(BookScreen *book, BookLayout *layout) {
    const Sint32 *pages = book_layout_pages(layout);
    book->layout = layout;
    book->view.count = pages[0];
    keeper_begin(&book->keeper, book->path, pages[book->view.page], book_screen_reflow_choice(book),
                 book->keeper.had, SDL_GetTicks());
}

void book_screen_guard(BookScreen *book, Book *opened) {
    book->book = opened;
    book->chapters = &opened->chapters;
}
