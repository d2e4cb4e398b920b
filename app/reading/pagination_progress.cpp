/* The poll of a book's pagination (pagination_progress.h): the caption and
 * the inputs that leave the book, looked at now and then. */
#include "app/reading/pagination_progress.h"

#include <stdio.h>

#include "app/window/caption.h"
#include "app/input/input_event.h"
#include "book/book_open.h"
#include "platform/os.h"

/* The caption is renewed well within the 0.2 s a reader waits for it; the
 * events are looked at less often than pagination polls, so that looking
 * costs it nothing measurable. */
#define PROGRESS_CAPTION_MS 100
#define PROGRESS_EVENTS_MS 20
#define PROGRESS_QUEUE 128

void progress_begin(PaginationProgress *progress, const char *name, Program *program) {
    SDL_Event queued[PROGRESS_QUEUE];

    progress->name = name;
    progress->program = program;
    progress->captioned = 0;
    progress->pumped = 0;
    progress->started = 0;
    progress->abandoned = 0;
    progress->quit = 0;
    progress->changes = 0;
    progress->changed = 0;
    progress->earlier = SDL_PeepEvents(queued, PROGRESS_QUEUE, SDL_PEEKEVENT, SDL_ALLEVENTS);
    if (progress->earlier < 0)
        progress->earlier = 0;
}

/* The book's own bindings decide, as the reader's would; its other inputs
 * wait for the reader. */
static int progress_action(PaginationProgress *progress, InputState *state,
                           const SDL_Event *event) {
    Input input;
    if (!input_read(state, progress->program ? &progress->program->window : NULL, event, &input))
        return ACTION_NONE;
    if (progress->program)
        return bindings_find(&progress->program->settings.bindings, SCREEN_BOOK, &input);
    Bindings defaults;
    bindings_default(&defaults);
    return bindings_find(&defaults, SCREEN_BOOK, &input);
}

/* An event that leaves the book is taken from the queue with all before it,
 * which were meant for this book; the ones after it are for the next. */
static int progress_events(PaginationProgress *progress) {
    SDL_Event queued[PROGRESS_QUEUE];
    InputState state;
    int count;

    input_begin(&state);
    SDL_PumpEvents();
    count = SDL_PeepEvents(queued, PROGRESS_QUEUE, SDL_PEEKEVENT, SDL_ALLEVENTS);
    for (int i = progress->changes ? 0 : progress->earlier; i < count; i++) {
        int action = progress_action(progress, &state, &queued[i]);
        if (progress->changes &&
            (queued[i].type == SDL_VIDEORESIZE || action == ACTION_FONT_LARGER ||
             action == ACTION_FONT_SMALLER || action == ACTION_FONT_DESIGNED)) {
            progress->changed = 1;
            return 1;
        }
        if (i < progress->earlier)
            continue;
        if (action == ACTION_LEAVE || action == ACTION_QUIT) {
            SDL_PeepEvents(queued, i + 1, SDL_GETEVENT, SDL_ALLEVENTS);
            progress->quit = action == ACTION_QUIT;
            return 1;
        }
    }
    return 0;
}

static void progress_caption(PaginationProgress *progress, int percent) {
    char caption[1024];
    snprintf(caption, sizeof caption, "%s [%s %d%%]", progress->name, book_open_stage(), percent);
    if (progress->program)
        window_show_caption(&progress->program->window, progress->program->ctx, caption);
    else
        set_caption("%s", caption);
}

int progress_poll(void *arg, Sint32 offset, Sint32 length) {
    PaginationProgress *progress = (PaginationProgress *)arg;
    Uint32 now = SDL_GetTicks();

    if (os_quit_requested()) {
        progress->abandoned = 1;
        return 1;
    }
    if (!progress->started || now - progress->captioned >= PROGRESS_CAPTION_MS) {
        int percent = length > 0 ? (int)((Sint64)offset * 100 / length) : 0;
        progress_caption(progress, percent);
        progress->captioned = now;
    }
    if (!progress->started || now - progress->pumped >= PROGRESS_EVENTS_MS) {
        progress->pumped = now;
        if (progress_events(progress))
            progress->abandoned = 1;
    }
    progress->started = 1;
    return progress->abandoned;
}
