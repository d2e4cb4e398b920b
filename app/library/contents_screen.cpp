/* The contents as a screen (contents_screen.h): its actions, its frame, its
 * help page; its rows read from the book under the book's fault guard. */
#include "app/library/contents_screen.h"

#include <stdlib.h>

#include "app/bindings/key_guide.h"
#include "app/library/library_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/screen_loop.h"

typedef struct ContentsRead {
    ContentsScreen *screen;
    int result;
} ContentsRead;

static void contents_read(BookScreen *book, Program *, void *arg) {
    ContentsRead *read = (ContentsRead *)arg;
    read->result = contents_build(&read->screen->contents, book->chapters, book->span,
                                  book_screen_pages(book), &book->keeper.marks, book->view.page);
}

/* The rows as the book has them now, in the pages of its layout; -1 when
 * they could not all be read. */
static int contents_reread(ContentsScreen *screen, Program *program) {
    ContentsRead read = {screen, -1};
    contents_free(&screen->contents);
    book_screen_read(screen->book, program, contents_read, &read);
    return screen->book->screen.done ? -1 : read.result;
}

/* A press on a row selects its entry; below the last, none. */
static int contents_press(ContentsScreen *screen, Program *program, int y) {
    LibraryList *list = &screen->contents.list;
    int row = library_row_at(program, y);
    if (row < 0 || row >= screen->rows || list->top + row >= list->count)
        return 0;
    library_select(list, list->top + row, screen->rows);
    return 1;
}

static void contents_go(ContentsScreen *screen) {
    LibraryList *list = &screen->contents.list;
    if (list->count == 0)
        return;
    BookScreen *book = screen->book;
    book_screen_go(book, page_of_offset(book_screen_pages(book),
                                        screen->contents.rows[list->selected].offset));
    screen->screen.done = 1;
}

static void contents_act(Screen *screen, Program *program, int action, const Input *input) {
    ContentsScreen *contents = (ContentsScreen *)screen;
    LibraryList *list = &contents->contents.list;
    int rows = contents->rows;

    screen->redraw = 1;
    if (library_list_act(list, action, rows))
        return;
    switch (action) {
    case ACTION_GO_THERE:
        if (input->kind != INPUT_POINTER || contents_press(contents, program, input->y))
            contents_go(contents);
        break;
    case ACTION_HELP: {
        GuideScreen guide = guide_contents();
        help_open(program, screen, &guide, input, "Contents");
    } break;
    case ACTION_BACK_TO_PAGE:
        screen->done = 1;
        break;
    case ACTION_LEAVE:
        /* The window closed: the book is left as Escape leaves it. */
        screen->done = 1;
        screen->under->done = 1;
        break;
    default:
        if (input->kind == INPUT_KEY && library_typable(input->character))
            library_type(list, &contents->typing, input->character, SDL_GetTicks(), rows);
        break;
    }
}

static void contents_show(Screen *screen, Program *program) {
    ContentsScreen *contents = (ContentsScreen *)screen;
    char caption[1024];
    contents_draw(program->ctx, &contents->contents);
    contents_caption(&contents->contents, caption, sizeof caption);
    window_caption_page(&program->window, program->ctx, caption);
}

/* Another grid: the rows read again (a mark's page may be another), the
 * same one selected, a screen of them a screen of the grid's rows. */
static void contents_resize(Screen *screen, Program *program) {
    ContentsScreen *contents = (ContentsScreen *)screen;
    Sint32 selected = contents->contents.list.selected;
    contents->rows = charactron_rows(program->ctx);
    if (contents_reread(contents, program) != 0)
        return;
    library_select(&contents->contents.list, selected, contents->rows);
}

static void contents_leave(Screen *screen, Program *) {
    ContentsScreen *contents = (ContentsScreen *)screen;
    contents_free(&contents->contents);
    free(contents);
}

static const ScreenCalls CONTENTS_CALLS = {
    contents_show, contents_act, contents_resize, contents_leave, NULL, NULL, NULL};

Screen *contents_screen_open(Program *program, Screen *book) {
    ContentsScreen *screen = (ContentsScreen *)calloc(1, sizeof *screen);
    if (!screen)
        return NULL;
    screen_over(&screen->screen, &CONTENTS_CALLS, SCREEN_CONTENTS, book);
    screen->book = (BookScreen *)book;
    screen->rows = charactron_rows(program->ctx);
    if (contents_reread(screen, program) != 0) {
        contents_leave(&screen->screen, program);
        return NULL;
    }
    library_select(&screen->contents.list, screen->contents.being_read, screen->rows);
    return &screen->screen;
}
