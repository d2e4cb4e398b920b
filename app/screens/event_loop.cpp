#include "app/screens/event_loop.h"

#include "app/bindings/bindings.h"
#include "app/input/input_event.h"
#include "app/library/library.h"
#include "app/reading/reader.h"
#include "book/book_open.h"
#include "platform/os.h"

/* What is shown: the screen whose rows of the table hold. */
static int shown_screen(const Shown *shown) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        return shown->library->screen;
    default:
        return shown->reader->screen;
    }
}

static InputState *shown_input(Shown *shown) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        return &shown->library->input;
    default:
        return &shown->reader->input;
    }
}

static int shown_ended(const Shown *shown) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        return shown->library->ended != READER_READING;
    default:
        return shown->reader->ended != READER_READING;
    }
}

/* 1 when what is shown is to be shown again, and from now on not. */
static int shown_due(Shown *shown, int again) {
    switch (shown->kind) {
    case SHOWN_LIBRARY: {
        int due = shown->library->redraw || again;
        shown->library->redraw = 0;
        return due;
    }
    default: {
        int due = shown->reader->view.redraw || again;
        shown->reader->view.redraw = 0;
        return due;
    }
    }
}

static void shown_show(Shown *shown, Program *program) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        library_screen_show(shown->library, program);
        break;
    default:
        reader_show(shown->reader, program, shown->pages, shown->span);
        break;
    }
}

static void shown_act(Shown *shown, Program *program, int action, const Input *input) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        library_screen_act(shown->library, program, action, input);
        break;
    default:
        reader_act(shown->reader, program, shown->pages, shown->span, action, input);
        /* The book may be laid out anew. */
        if (shown->reader->layout)
            shown->pages = book_layout_pages(shown->reader->layout);
        break;
    }
}

/* While no input waits: the book's place is kept as it is read, unless
 * the book was rewritten meanwhile (the next page leaves it, its old place
 * kept). */
static void shown_idle(Shown *shown, Uint32 now) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        /* No place to keep: a book read from it kept its own. */
        break;
    default:
        if (!keeper_due(&shown->reader->keeper, now) || book_read_stale())
            break;
        keeper_poll(&shown->reader->keeper, now);
        break;
    }
}

/* A quit signal ends what is shown as leaving it does. */
static void shown_quit(Shown *shown) {
    switch (shown->kind) {
    case SHOWN_LIBRARY:
        shown->library->ended = READER_LEFT;
        break;
    default:
        shown->reader->ended = READER_LEFT;
        break;
    }
}

void loop_event(Shown *shown, Program *program, const SDL_Event *event) {
    Input input;
    if (!input_read(shown_input(shown), &program->window, event, &input))
        return;
    int action = bindings_find(&program->settings.bindings, shown_screen(shown), &input);
    shown_act(shown, program, action, &input);
}

/* SDL_WaitEvent as SDL 1.2 has it, polling every 10 ms, with a look at the
 * quit signals and at the caption drawn in the window between polls: 1 for
 * an event, 0 once a quit signal has arrived, 2 when the frame is to be
 * shown again without the caption. What is shown is given its idle time
 * only while no input waits, so that it never comes between an input and
 * its frame. */
static int loop_wait(Shown *shown, Program *program, SDL_Event *event) {
    while (!os_quit_requested()) {
        if (SDL_PollEvent(event))
            return 1;
        if (window_caption_expired(&program->window, SDL_GetTicks()))
            return 2;
        shown_idle(shown, SDL_GetTicks());
        SDL_Delay(10);
    }
    return 0;
}

void loop_run(Shown *shown, Program *program) {
    SDL_Event event;
    int unicode = SDL_EnableUNICODE(1);
    int again = 0;

    while (!shown_ended(shown)) {
        if (shown_due(shown, again)) {
            /* A book rewritten in place is left before its next page. */
            if (book_read_stale())
                break;
            shown_show(shown, program);
        }
        int waited = loop_wait(shown, program, &event);
        again = waited == 2;
        if (waited == 0)
            shown_quit(shown);
        else if (waited == 1)
            loop_event(shown, program, &event);
    }
    SDL_EnableUNICODE(unicode);
}
