/* The library in the window: the rows of its screen in the table of
 * bindings, its help page, and the books read from it. */
#include "app/library/library.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "app/reading/book_flow.h"
#include "app/settings/command_line.h"
#include "app/screens/event_loop.h"
#include "app/input/input_event.h"
#include "app/bindings/key_guide.h"
#include "app/reading/reader.h"

/* A character typed into a name: printable, and no lone surrogate half. */
static int library_typable(Uint32 c) {
    return c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF);
}

/* The row of the grid a press landed on: the frame is the canvas at 2/3. */
static int library_row_at(const Program *program, int y) {
    int height = program->window.profile.height;
    if (y < 0 || height <= 0)
        return -1;
    return y * charactron_canvas(program->ctx)->h / height / CHARACTRON_CELL_H;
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

static int library_from_gamepad(const Input *input) {
    return input->kind == INPUT_JOY_BUTTON || input->kind == INPUT_JOY_HAT ||
           input->kind == INPUT_JOY_AXIS;
}

/* 1 when a book was chosen, its path in screen->book. */
static int library_do(LibraryScreen *screen, Program *program, int action, const Input *input) {
    Library *library = &screen->library;
    LibraryList *list = library_shown(library);
    int rows = library->rows;

    switch (action) {
    case ACTION_SELECT_PREVIOUS:
        library_move(list, -1, rows);
        break;
    case ACTION_SELECT_NEXT:
        library_move(list, 1, rows);
        break;
    case ACTION_SCREEN_BACK:
        library_move(list, -rows, rows);
        break;
    case ACTION_SCREEN_ON:
        library_move(list, rows, rows);
        break;
    case ACTION_SELECT_FIRST:
        library_select(list, 0, rows);
        break;
    case ACTION_SELECT_LAST:
        library_select(list, list->count - 1, rows);
        break;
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
    case ACTION_HELP:
        screen->screen = SCREEN_HELP;
        screen->help_group = library_from_gamepad(input) ? GUIDE_GAMEPAD : GUIDE_KEYS;
        break;
    case ACTION_CLOSE:
        screen->screen = SCREEN_LIBRARY;
        break;
    case ACTION_FULLSCREEN:
        window_set_fullscreen(&program->window, program->ctx, !program->window.fullscreen);
        break;
    case ACTION_LEAVE:
    case ACTION_LEAVE_LIBRARY:
        screen->ended = READER_LEFT;
        break;
    case ACTION_QUIT:
        screen->ended = READER_QUIT;
        break;
    default:
        if (screen->screen == SCREEN_LIBRARY && input->kind == INPUT_KEY &&
            library_typable(input->character))
            library_type(list, &library->typing, input->character, SDL_GetTicks(), rows);
        break;
    }
    return 0;
}

void library_screen_show(LibraryScreen *screen, Program *program) {
    Charactron *ctx = program->ctx;
    char caption[1024];

    if (screen->screen == SCREEN_HELP) {
        std::string text = guide_library_page(&program->settings.bindings, screen->help_group,
                                              charactron_columns(ctx), charactron_rows(ctx));
        SDL_MemSpan help = {};
        help.data = (Uint8 *)&text[0];
        help.length = (Sint32)text.size();
        window_show(&program->window, ctx, &help, 0, "Library [help]");
        return;
    }
    library_draw(ctx, &screen->library);
    library_caption(&screen->library, caption, sizeof caption);
    window_caption_page(&program->window, ctx, caption);
}

/* The book chosen, read from where it was left; back in the library, the
 * book is selected. */
static void library_read(LibraryScreen *screen, Program *program) {
    int visited = visit_book_at_place(program, screen->book);
    if (visited == VISIT_QUIT)
        screen->ended = READER_QUIT;
    else if (os_quit_requested())
        screen->ended = READER_LEFT;
    library_back_from(&screen->library, screen->book);
    if (visited == VISIT_NOT_SHOWN && !screen->library.problem[0])
        snprintf(screen->library.problem, sizeof screen->library.problem, "can't open %s",
                 base_name(screen->book));
}

void library_screen_act(LibraryScreen *screen, Program *program, int action, const Input *input) {
    /* What went wrong lasts until the next input. */
    screen->library.problem[0] = '\0';
    screen->redraw = 1;
    if (library_do(screen, program, action, input))
        library_read(screen, program);
}

int library_loop(Program *program, const char *named) {
    LibraryScreen screen;

    memset(&screen, 0, sizeof screen);
    if (library_begin(&screen.library, named, charactron_rows(program->ctx)) != 0)
        return VISIT_LEFT;
    screen.screen = SCREEN_LIBRARY;
    screen.help_group = GUIDE_KEYS;
    screen.ended = READER_READING;
    screen.redraw = 1;
    input_begin(&screen.input);
    Shown shown = {SHOWN_LIBRARY, NULL, NULL, NULL, &screen};
    loop_run(&shown, program);
    library_end(&screen.library);
    return screen.ended == READER_QUIT ? VISIT_QUIT : VISIT_LEFT;
}
