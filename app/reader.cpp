/* The viewer as the program runs it: the paging keys through view_event,
 * and before them the keys and events that view_event leaves unused. */
#include <string.h>

#include "app/reader.h"

// pages holds the page count at index 0 and the byte offset of page n at index n, so pages count
// from 1. The path is kept as a pointer and must outlive the reader. Setting redraw makes the
// first page appear before any event is awaited.
void reader_begin(Reader *reader, const Sint32 *pages, const char *path) {
    memset(reader, 0, sizeof *reader);
    reader->view.page = 1;
    reader->view.count = pages[0];
    reader->view.redraw = 1;
    reader->path = path;
    reader->mode = READER_PAGE;
}

/* The character a key types: SDL's translation where it has one, else the
 * key's own symbol for the plain ASCII keys (events made without it). */
static Uint32 reader_character(const SDL_keysym *key) {
    if (key->unicode)
        return key->unicode;
    // Arrow and function keys have symbols above 127 and give 0, which matches no command and is
    // refused by both prompts.
    return key->sym < 128 ? (Uint32)key->sym : 0;
}

// Adds c as UTF-8; three bytes suffice because SDL 1.2 gives 16-bit characters. U+00E9, for
// instance, becomes C3 A9.
static void reader_append(char *text, Uint32 c) {
    size_t used = strlen(text);
    char bytes[4];
    size_t size;

    if (c < 0x80) {
        bytes[0] = (char)c;
        size = 1;
    } else if (c < 0x800) {
        bytes[0] = (char)(0xC0 | c >> 6);
        bytes[1] = (char)(0x80 | (c & 0x3F));
        size = 2;
    } else {
        bytes[0] = (char)(0xE0 | c >> 12);
        bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (c & 0x3F));
        size = 3;
    }
    // A character that does not fit beside the NUL is dropped whole, so the text never ends in
    // half of one.
    if (used + size < READER_TEXT) {
        memcpy(text + used, bytes, size);
        text[used + size] = '\0';
    }
}

/* Backspace takes the last character, all of its bytes. */
static void reader_delete(char *text) {
    size_t used = strlen(text);
    // Steps back over continuation bytes (10xxxxxx) to the lead byte: for C3 A9 it passes A9 and
    // stops at C3. Empty text stays empty.
    while (used > 0 && ((Uint8)text[--used] & 0xC0) == 0x80)
        ;
    text[used] = '\0';
}

// Clamps to 1..count, testing before each multiplication so that a long number cannot overflow.
// With count 250, "251" reaches 25, which exceeds (250 - 1) / 10 = 24, and becomes 250; further
// digits leave it there. "0" gives page 1.
static Sint32 reader_page_number(const char *digits, Sint32 count) {
    Sint32 page = 0;
    for (const char *d = digits; *d; d++)
        page = page > (count - (*d - '0')) / 10 ? count : page * 10 + (*d - '0');
    return page < 1 ? 1 : page > count ? count : page;
}

static void reader_enter(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span) {
    if (reader->typed[0] == '\0')
        return;
    if (reader->mode == READER_GOTO) {
        reader->view.page = reader_page_number(reader->typed, reader->view.count);
        return;
    }
    // Kept apart from typed, which the next prompt clears, so that n can repeat the search and the
    // caption can name what was not found.
    strcpy(reader->last, reader->typed);
    Sint32 found = find_in_book(pages, span, reader->view.page, reader->last);
    if (found)
        reader->view.page = found;
    else
        reader->not_found = 1;
}

static void reader_prompt_key(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span,
                              const SDL_keysym *key) {
    Uint32 c = reader_character(key);

    switch (key->sym) {
    case SDLK_ESCAPE:
        reader->mode = READER_PAGE;
        return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // Must run before the mode is reset, since reader_enter tells a page number from a search
        // by it.
        reader_enter(reader, pages, span);
        reader->mode = READER_PAGE;
        return;
    case SDLK_BACKSPACE:
        reader_delete(reader->typed);
        return;
    default:
        break;
    }
    /* A lone surrogate half would not be text. */
    if (reader->mode == READER_GOTO ? (c >= '0' && c <= '9')
                                    : (c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF)))
        reader_append(reader->typed, c);
}

static void reader_open_prompt(Reader *reader, int mode, Uint32 first) {
    reader->mode = mode;
    reader->typed[0] = '\0';
    // The digit that opened the page prompt is already the first of the number; a search starts
    // empty.
    if (first)
        reader_append(reader->typed, first);
}

/* 1 when the key was one of the reader's own. */
static int reader_page_key(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span,
                           const SDL_keysym *key) {
    Uint32 c = reader_character(key);
    Sint32 found, offset;

    if (key->sym == SDLK_F1 || c == '?') {
        reader->mode = READER_HELP;
    } else if (c == '/') {
        reader_open_prompt(reader, READER_FIND, 0);
    } else if (c >= '0' && c <= '9') {
        reader_open_prompt(reader, READER_GOTO, c);
    } else if (c == 'n' && reader->last[0]) {
        // Reached only after an earlier search; until then n falls through to view_event.
        found = find_in_book(pages, span, reader->view.page, reader->last);
        if (found)
            reader->view.page = found;
        else
            reader->not_found = 1;
    } else if (c == 'r') {
        // Read from the state file at each press, so a place saved since the book opened counts
        // too. Without one the page stays, but the key is still used up.
        offset = place_recall(reader->path);
        if (offset >= 0)
            reader->view.page = page_of_offset(pages, offset);
    } else {
        return 0;
    }
    return 1;
}

static void reader_pointer(Reader *reader, const SDL_MouseButtonEvent *button) {
    SDL_Surface *screen = SDL_GetVideoSurface();
    int turn = pointer_turn(button, screen ? screen->w : LECTOV_WIDTH);
    Sint32 step = (SDL_GetModState() & KMOD_CTRL) ? 10 : 1;
    // The distance left is compared with the step, so a turn stops at either end: from page 5 of
    // 12, Ctrl goes forward to 12 (7 < 10) or back to 1 (4 < 10).
    ViewState *view = &reader->view;

    if (turn > 0)
        view->page = view->count - view->page < step ? view->count : view->page + step;
    else if (turn < 0)
        view->page = view->page - 1 < step ? 1 : view->page - step;
    if (turn)
        view->redraw = 1;
}

/* 1 when the event leaves the book. */
int reader_event(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span,
                 const SDL_Event *event) {
    if (event->type == SDL_KEYDOWN) {
        reader->view.redraw = 1;
        // The not-found notice lasts until the next key press.
        reader->not_found = 0;
        if (reader->mode == READER_HELP) {
            reader->mode = READER_PAGE;
            return 0;
        }
        if (reader->mode != READER_PAGE) {
            reader_prompt_key(reader, pages, span, &event->key.keysym);
            return 0;
        }
        if (reader_page_key(reader, pages, span, &event->key.keysym))
            return 0;
    } else if (event->type == SDL_MOUSEBUTTONDOWN) {
        // A click closes the help without turning the page, and does nothing while a prompt is
        // open.
        if (reader->mode == READER_HELP) {
            reader->mode = READER_PAGE;
            reader->view.redraw = 1;
        } else if (reader->mode == READER_PAGE) {
            reader_pointer(reader, &event->button);
        }
        return 0;
    }
    return view_event(&reader->view, event);
}

void reader_show(const Reader *reader, Charactron *ctx, const Sint32 *pages,
                 const SDL_MemSpan *span) {
    const ViewState *view = &reader->view;
    // A copy, because layout_page takes its address and the page table must stay as it is.
    Sint32 start = pages[view->page];

    if (reader->mode == READER_HELP) {
        help_show(ctx);
        return;
    }
    layout_page(ctx, span, &start, NULL);
    if (reader->mode == READER_FIND)
        set_caption("Find: %s", reader->typed);
    else if (reader->mode == READER_GOTO)
        set_caption("Go to page: %s", reader->typed);
    else if (reader->not_found)
        set_caption("%s [%d/%ld] not found: %s", book_name, view->page, (long)view->count,
                    reader->last);
    else
        set_caption("%s [%d/%ld]", book_name, view->page, (long)view->count);
    charactron_present(ctx);
    SDL_Flip(SDL_GetVideoSurface());
}

/* SDL_WaitEvent as SDL 1.2 has it, polling every 10 ms, with a look at the
 * quit signals between polls; 0 once one has arrived. */
static int reader_wait(SDL_Event *event) {
    while (!os_quit_requested()) {
        if (SDL_PollEvent(event))
            return 1;
        // Without the pause the loop would keep the processor busy while the reader reads.
        SDL_Delay(10);
    }
    return 0;
}

Sint32 read_book(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span, const char *path) {
    return read_book_from(ctx, pages, span, path, 1);
}

// Draws when asked, then waits for one event, until an event or a quit signal ends the book.
// Returns the page last current; saving it is left to the caller.
Sint32 read_book_from(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span,
                      const char *path, Sint32 page) {
    Reader reader;
    SDL_Event event;
    // Needed for typed characters such as a shifted '?'; the previous setting is put back on
    // leaving.
    int unicode = SDL_EnableUNICODE(1);

    reader_begin(&reader, pages, path);
    reader.view.page = page < 1 ? 1 : page > pages[0] ? pages[0] : page;
    for (;;) {
        if (reader.view.redraw) {
            reader_show(&reader, ctx, pages, span);
            reader.view.redraw = 0;
        }
        // The order matters: when the wait ends on a quit signal, event holds nothing to handle.
        if (!reader_wait(&event) || reader_event(&reader, pages, span, &event))
            break;
    }
    SDL_EnableUNICODE(unicode);
    return reader.view.page;
}
