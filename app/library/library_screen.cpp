/* The library as a screen (library_screen.h): its actions, its frame, its
 * help page, and the books read from it. */
#include "app/library/library_screen.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/bindings/key_guide.h"
#include "app/reading/book_flow.h"
#include "app/screens/help_screen.h"
#include "app/screens/screen_loop.h"
#include "app/settings/command_line.h"

int library_typable(Uint32 c) {
    return c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF);
}

/* The frame is the canvas shown as the window has it. */
int library_row_at(const Program *program, int y) {
    int x, canvas_y;
    charactron_canvas_point(program->ctx, 0, y, &x, &canvas_y);
    return canvas_y < 0 ? -1 : canvas_y / CHARACTRON_CELL_H;
}

/* A press on a row of the list selects its entry; below the last, none. */
static int library_press(Library *library, int row) {
    LibraryList *list = library_shown(library);
    Sint32 at = list->top + row;

    if (row < 0 || row >= library->rows || at >= list->count)
        return 0;
    library_select(list, at, library->rows);
    return 1;
}

/* Why the book chosen was not shown: the system's reason when it is no
 * longer there (gone since it was listed), else its opening said why. */
static void library_not_shown(LibraryScreen *screen) {
    Library *library = &screen->library;
    OsFileStamp stamp;
    if (os_file_stamp(screen->book, &stamp) != 0)
        snprintf(library->problem, sizeof library->problem, "can't open %s: %s",
                 base_name(screen->book), strerror(errno));
    else
        snprintf(library->problem, sizeof library->problem, "can't open %s",
                 base_name(screen->book));
}

/* After the book chosen was read (or could not be): back in the library,
 * the book is selected. */
static void library_after_book(LibraryScreen *screen, int outcome) {
    if (os_quit_requested())
        screen->screen.done = 1;
    library_back_from(&screen->library, screen->book);
    if (outcome == VISIT_NOT_SHOWN && !screen->library.problem[0])
        library_not_shown(screen);
}

/* The book chosen, opened over the library from where it was left. */
static void library_read(LibraryScreen *screen, Program *program) {
    int outcome;
    Screen *book = book_flow_open(program, screen->book, 1, &outcome);
    if (book && screens_open(program, book) == 0) {
        screen->reading = 1;
        return;
    }
    library_after_book(screen, outcome);
}

static void library_back(Screen *screen, Program *) {
    LibraryScreen *library = (LibraryScreen *)screen;
    if (!library->reading)
        return;
    library->reading = 0;
    library_after_book(library, VISIT_LEFT);
}

/* 1 when a book was chosen, its path in screen->book. */
static int library_do(LibraryScreen *screen, Program *program, int action, const Input *input) {
    Library *library = &screen->library;
    LibraryList *list = library_shown(library);
    int rows = library->rows;

    if (library_list_act(list, action, rows))
        return 0;
    switch (action) {
    case ACTION_OPEN:
        if (input->kind == INPUT_POINTER &&
            !library_press(library, library_row_at(program, input->y)))
            break;
        return library_open(library, screen->book, sizeof screen->book) == LIBRARY_BOOK_CHOSEN;
    case ACTION_PARENT_FOLDER:
        library_up(library);
        break;
    case ACTION_SWITCH_LIST:
        library_switch(library);
        break;
    case ACTION_HELP: {
        GuideScreen guide = guide_library();
        help_open(program, &screen->screen, &guide, input, "Library");
    } break;
    case ACTION_LEAVE:
    case ACTION_LEAVE_LIBRARY:
        screen->screen.done = 1;
        break;
    case ACTION_FULLSCREEN:
    case ACTION_QUIT:
        break; /* the loop's; a character bound to them selects nothing */
    default:
        if (input->kind == INPUT_KEY && library_typable(input->character))
            library_type(list, &library->typing, input->character, SDL_GetTicks(), rows);
        break;
    }
    return 0;
}

/* What went wrong lasts until the next input. */
static void library_act(Screen *screen, Program *program, int action, const Input *input) {
    LibraryScreen *library = (LibraryScreen *)screen;
    library->library.problem[0] = '\0';
    screen->redraw = 1;
    if (library_do(library, program, action, input))
        library_read(library, program);
}

/* What an empty list tells of the other list: its keys, as bound. */
static std::string library_other_list(const Program *program, const Library *library) {
    std::string keys = guide_inputs(&program->settings.bindings, SCREEN_LIBRARY, GUIDE_KEYS,
                                    ACTION_SWITCH_LIST, ACTION_NONE);
    if (keys.empty())
        return "";
    return keys +
           (library->shown == LIBRARY_RECENT ? ": the folder." : ": the books read recently.");
}

static void library_show(Screen *screen, Program *program) {
    LibraryScreen *library = (LibraryScreen *)screen;
    char caption[1024];
    library_draw(program->ctx, &library->library,
                 library_other_list(program, &library->library).c_str());
    library_caption(&library->library, caption, sizeof caption);
    window_caption_page(&program->window, program->ctx, caption);
}

/* A screen of entries is a screen of the grid's rows. */
static void library_resize(Screen *screen, Program *program) {
    Library *library = &((LibraryScreen *)screen)->library;
    if (library->rows == charactron_rows(program->ctx))
        return;
    library->rows = charactron_rows(program->ctx);
    library_select(&library->shelf, library->shelf.selected, library->rows);
    library_select(&library->recent, library->recent.selected, library->rows);
}

static void library_leave(Screen *screen, Program *) {
    library_end(&((LibraryScreen *)screen)->library);
    free(screen);
}

static const ScreenCalls LIBRARY_CALLS = {library_show, library_act, library_resize, library_leave,
                                          NULL,         NULL,        library_back};

Screen *library_screen_open(Program *program, const char *named) {
    LibraryScreen *screen = (LibraryScreen *)calloc(1, sizeof *screen);
    if (!screen)
        return NULL;
    if (library_begin(&screen->library, named, charactron_rows(program->ctx)) != 0) {
        free(screen);
        return NULL;
    }
    screen_begin(&screen->screen, &LIBRARY_CALLS, SCREEN_LIBRARY);
    return &screen->screen;
}
