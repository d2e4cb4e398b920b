#include "app/reader.h"
#include "book/book_open.h"

/* The caption is renewed well within the 0.2 s a reader waits for it; the
 * events are looked at less often than pagination polls, so that looking
 * costs it nothing measurable. */
#define PROGRESS_CAPTION_MS 100
#define PROGRESS_EVENTS_MS 20
#define PROGRESS_QUEUE 128

void progress_begin(PaginationProgress *progress, const char *name) {
    SDL_Event queued[PROGRESS_QUEUE];

    progress->name = name;
    progress->captioned = 0;
    progress->pumped = 0;
    progress->started = 0;
    progress->abandoned = 0;
    progress->earlier = SDL_PeepEvents(queued, PROGRESS_QUEUE, SDL_PEEKEVENT, SDL_ALLEVENTS);
    if (progress->earlier < 0)
        progress->earlier = 0;
}

static int progress_leaves(const SDL_Event *event) {
    return event->type == SDL_QUIT ||
           (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE);
}

/* An event that leaves the book is taken from the queue with all before it,
 * which were meant for this book; the ones after it are for the next. */
static int progress_events(PaginationProgress *progress) {
    SDL_Event queued[PROGRESS_QUEUE];
    int count;

    SDL_PumpEvents();
    count = SDL_PeepEvents(queued, PROGRESS_QUEUE, SDL_PEEKEVENT, SDL_ALLEVENTS);
    for (int i = progress->earlier; i < count; i++) {
        if (progress_leaves(&queued[i])) {
            SDL_PeepEvents(queued, i + 1, SDL_GETEVENT, SDL_ALLEVENTS);
            return 1;
        }
    }
    return 0;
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
        set_caption("%s [%s %d%%]", progress->name, book_open_stage(), percent);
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
