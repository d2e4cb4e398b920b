/* The library in the window: its keys and pointer, its help page, and the
 * books read from it. */
#include <stdio.h>
#include <string.h>

#include "app/lectov_app.h"
#include "app/library.h"
#include "app/reader.h"

/* One page of the 45 x 24 grid: every line fits in 45 cells. */
const char library_help_text[] = "Lectov library\n"
                                 "\n"
                                 "Up Down                move\n"
                                 "Page Up Page Down      a screen\n"
                                 "Home End               first, last\n"
                                 "Enter Right            open book or folder\n"
                                 "Backspace Left         the folder above\n"
                                 "Tab                    folder, recent books\n"
                                 "letters                the next name so\n"
                                 "                       beginning\n"
                                 "? F1                   this help\n"
                                 "Escape                 quit\n"
                                 "\n"
                                 "Pointer or stylus: a tap on a name opens\n"
                                 "it; the wheel moves.\n"
                                 "\n"
                                 "A book opens where it was left; Escape\n"
                                 "comes back here.\n"
                                 "\n"
                                 "Any key returns to the library.";

// What an event comes down to. library_read_input picks one of these and library_act carries it
// out, except LIBRARY_HELP, which library_loop takes for itself. LIBRARY_NOTHING still counts as a
// key when an unused one was pressed: it closes the help page.
enum {
    LIBRARY_NOTHING,
    LIBRARY_PREVIOUS,
    LIBRARY_NEXT,
    LIBRARY_SCREEN_BACK,
    LIBRARY_SCREEN_ON,
    LIBRARY_FIRST,
    LIBRARY_LAST,
    LIBRARY_OPEN,
    LIBRARY_GO_UP,
    LIBRARY_SWITCH,
    LIBRARY_HELP,
    LIBRARY_QUIT,
    LIBRARY_TYPE, /* the character typed */
    LIBRARY_TAP,  /* the row tapped */
};

// character is set only with LIBRARY_TYPE and row only with LIBRARY_TAP. With other actions they
// hold whatever was there before, so action has to be looked at first.
typedef struct LibraryInput {
    int action;
    Uint32 character;
    int row;
} LibraryInput;

/* A character typed into a name: printable, and no lone surrogate half. */
static int library_typable(Uint32 c) {
    return c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF);
}

static int library_key(const SDL_keysym *key, LibraryInput *input) {
    // SDL gives unicode as 0 when a key makes no character. Below 128 its key symbols equal ASCII,
    // so SDLK_a still yields 97, 'a'; an arrow key lies above that and yields 0.
    Uint32 c = key->unicode ? key->unicode : key->sym < 128 ? (Uint32)key->sym : 0;

    switch (key->sym) {
    case SDLK_UP:
        return LIBRARY_PREVIOUS;
    case SDLK_DOWN:
        return LIBRARY_NEXT;
    case SDLK_PAGEUP:
        return LIBRARY_SCREEN_BACK;
    case SDLK_PAGEDOWN:
        return LIBRARY_SCREEN_ON;
    case SDLK_HOME:
        return LIBRARY_FIRST;
    case SDLK_END:
        return LIBRARY_LAST;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RIGHT:
        return LIBRARY_OPEN;
    case SDLK_BACKSPACE:
    case SDLK_LEFT:
        return LIBRARY_GO_UP;
    case SDLK_TAB:
        return LIBRARY_SWITCH;
    case SDLK_F1:
        return LIBRARY_HELP;
    case SDLK_ESCAPE:
        return LIBRARY_QUIT;
    default:
        break;
    }
    // Taken before the typable test, which '?' would pass, so a name cannot be searched for by
    // that character.
    if (c == '?')
        return LIBRARY_HELP;
    if (!library_typable(c))
        return LIBRARY_NOTHING;
    input->character = c;
    return LIBRARY_TYPE;
}

/* The row of the grid under the pointer, the window being the canvas
 * scaled. */
static int library_pointer_row(const Charactron *ctx, int y) {
    // y counts window pixels, so it is brought to canvas pixels before it is divided into rows.
    // With a canvas 240 high in a window 480 high, y = 100 becomes 50; were cells 10 high, that
    // would be row 5. Multiplying first keeps the integer division from losing the ratio.
    SDL_Surface *screen = SDL_GetVideoSurface();
    int height = screen ? screen->h : LECTOV_HEIGHT;
    return y * ctx->canvas->h / height / CHARACTRON_CELL_H;
}

static void library_read_input(const Charactron *ctx, const SDL_Event *event, LibraryInput *input) {
    // Set first, so that the events and buttons not named below, such as a key release or the
    // right button, come out as nothing.
    input->action = LIBRARY_NOTHING;
    if (event->type == SDL_QUIT) {
        input->action = LIBRARY_QUIT;
    } else if (event->type == SDL_KEYDOWN) {
        input->action = library_key(&event->key.keysym, input);
    } else if (event->type == SDL_MOUSEBUTTONDOWN) {
        if (event->button.button == SDL_BUTTON_LEFT) {
            input->action = LIBRARY_TAP;
            input->row = library_pointer_row(ctx, event->button.y);
        } else if (event->button.button == SDL_BUTTON_WHEELUP) {
            input->action = LIBRARY_PREVIOUS;
        } else if (event->button.button == SDL_BUTTON_WHEELDOWN) {
            input->action = LIBRARY_NEXT;
        }
    }
}

enum { LIBRARY_KEEP, LIBRARY_READ, LIBRARY_LEAVE };

/* A tap on a row of the list opens its entry; below the last, nothing. */
static int library_tap(Library *library, int row) {
    LibraryList *list = library_shown(library);
    // Rows count from the top of the window and entries from the start of the list: with top at
    // 20, row 3 is entry 23.
    Sint32 at = list->top + row;

    if (row < 0 || row >= library->rows || at >= list->count)
        return 0;
    // library_open is given no index, so the tapped entry has to be the selected one before
    // library_act calls it.
    library_select(list, at, library->rows);
    return 1;
}

// Carries out one action and tells library_loop how to go on. book is to be read only when
// LIBRARY_READ comes back; a folder opened, or an entry that did not open, gives LIBRARY_KEEP.
static int library_act(Library *library, const LibraryInput *input, char *book, size_t size) {
    LibraryList *list = library_shown(library);
    int rows = library->rows;

    switch (input->action) {
    case LIBRARY_PREVIOUS:
        library_move(list, -1, rows);
        break;
    case LIBRARY_NEXT:
        library_move(list, 1, rows);
        break;
    case LIBRARY_SCREEN_BACK:
        library_move(list, -rows, rows);
        break;
    case LIBRARY_SCREEN_ON:
        library_move(list, rows, rows);
        break;
    case LIBRARY_FIRST:
        library_select(list, 0, rows);
        break;
    case LIBRARY_LAST:
        library_select(list, list->count - 1, rows);
        break;
    case LIBRARY_TAP:
        /* The entry tapped is opened. */
        if (library_tap(library, input->row) &&
            library_open(library, book, size) == LIBRARY_BOOK_CHOSEN)
            return LIBRARY_READ;
        break;
    case LIBRARY_OPEN:
        if (library_open(library, book, size) == LIBRARY_BOOK_CHOSEN)
            return LIBRARY_READ;
        break;
    case LIBRARY_GO_UP:
        library_up(library);
        break;
    case LIBRARY_SWITCH:
        library_switch(library);
        break;
    case LIBRARY_TYPE:
        // The typing state lives in the library between calls, and the tick tells when this
        // character came.
        library_type(list, &library->typing, input->character, SDL_GetTicks(), rows);
        break;
    case LIBRARY_QUIT:
        return LIBRARY_LEAVE;
    default:
        break;
    }
    return LIBRARY_KEEP;
}

static void library_show_help(Charactron *ctx) {
    SDL_MemSpan span = {};
    Sint32 start = 0;

    // The cast is there only because the span's pointer is not const. The text itself is, so
    // nothing may write through the span.
    span.data = (Uint8 *)library_help_text;
    span.length = (Sint32)strlen(library_help_text);
    layout_page(ctx, &span, &start, NULL);
    set_caption("Library [help]");
    charactron_present(ctx);
    SDL_Flip(SDL_GetVideoSurface());
}

static void library_show(Charactron *ctx, Library *library) {
    char caption[1024];

    library_draw(ctx, library);
    library_caption(library, caption, sizeof caption);
    // The caption goes through "%s" because it may hold a '%', which must not be read as a format.
    set_caption("%s", caption);
    charactron_present(ctx);
    SDL_Flip(SDL_GetVideoSurface());
}

/* SDL_WaitEvent as SDL 1.2 has it, polling every 10 ms, with a look at the
 * quit signals between polls; 0 once one has arrived. */
static int library_wait(SDL_Event *event) {
    // The signals are looked at before the queue, so a quit request wins over events still
    // waiting.
    while (!os_quit_requested()) {
        if (SDL_PollEvent(event))
            return 1;
        SDL_Delay(10);
    }
    return 0;
}

/* The book chosen, opened where it was left; back in the library when the
 * reader leaves it, the book selected. */
static void library_read(Charactron *ctx, Library *library, const char *book) {
    run_book_resumed(ctx, book);
    library_back_from(library, book);
}

// Returns -1 when the library could not be begun and 0 after an ordinary end. Each pass draws if
// needed, waits for one event and acts on it.
int library_loop(Charactron *ctx, const char *named) {
    Library library;
    SDL_Event event;
    LibraryInput input;
    char book[OS_PATH_MAX];
    int helping = 0, redraw = 1;
    // The former setting is kept, and put back on both ways out.
    int unicode = SDL_EnableUNICODE(1);

    if (library_begin(&library, named, ctx->rows) != 0) {
        SDL_EnableUNICODE(unicode);
        return -1;
    }
    for (;;) {
        if (redraw) {
            if (helping)
                library_show_help(ctx);
            else
                library_show(ctx, &library);
            redraw = 0;
        }
        if (!library_wait(&event))
            break;
        library_read_input(ctx, &event, &input);
        // Pointer motion and key releases stop here: they neither redraw, clear the problem told,
        // nor close the help page. SDL_QUIT gets through by its action.
        if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN &&
            input.action != LIBRARY_QUIT)
            continue;
        redraw = 1;
        // Cleared before the action runs, so a problem stays up until the next key or button, and
        // one the action sets is still there for the redraw.
        library.problem[0] = '\0';
        if (helping) {
            helping = 0;
            // The event's type is tested, not the action: Escape also reads as LIBRARY_QUIT, but
            // here it only closes the help page.
            if (event.type == SDL_QUIT)
                break;
            continue;
        }
        if (input.action == LIBRARY_HELP) {
            helping = 1;
            continue;
        }
        int next = library_act(&library, &input, book, sizeof book);
        if (next == LIBRARY_LEAVE)
            break;
        if (next == LIBRARY_READ) {
            library_read(ctx, &library, book);
            // A quit signal may be what ended the reader. Without this test the library would be
            // drawn once more before library_wait noticed it.
            if (os_quit_requested())
                break;
        }
    }
    library_end(&library);
    SDL_EnableUNICODE(unicode);
    return 0;
}
