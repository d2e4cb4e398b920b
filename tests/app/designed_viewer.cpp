/* The designed page viewer (designed_viewer.h). */
#include "designed_viewer.h"

#include "app/window/caption.h"

// Element 0 of pages is the page count and element n the start of page n, so a page number counted
// from 1 indexes the table directly.
static void designed_show_page(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span,
                               Sint32 page, const char *name) {
    Sint32 start = pages[page];

    layout_page(ctx, span, &start, NULL);
    set_caption("%s [%d/%ld]", name, page, (long)pages[0]);
    charactron_present(ctx);
    SDL_Flip(SDL_GetVideoSurface());
}

// Weighs the pages left against the step, so a jump past the end stops at count: of 100 pages, 95
// by 10 gives 100, and 85 gives 95.
static Sint32 designed_forward(Sint32 page, Sint32 count, Sint32 step) {
    return count - page < step ? count : page + step;
}

// Stops at page 1: from 10 by 10, 9 is less than 10 and gives 1; from 25 it gives 15.
static Sint32 designed_back(Sint32 page, Sint32 step) {
    return page - 1 < step ? 1 : page - step;
}

int designed_view_event(DesignedView *view, const SDL_Event *event) {
    Sint32 step;

    switch (event->type) {
    case SDL_QUIT:
        return 1;
    case SDL_KEYDOWN:
        /* The state now, not the one recorded in the event. */
        step = (SDL_GetModState() & KMOD_CTRL) ? 10 : 1;
        // Set before the key is looked at, so a key without a case, or a move that stays on the
        // same page, draws it again too.
        view->redraw = 1;
        switch (event->key.keysym.sym) {
        case SDLK_SPACE:
        case SDLK_RIGHT:
        case SDLK_PAGEDOWN:
            view->page = designed_forward(view->page, view->count, step);
            break;
        case SDLK_BACKSPACE:
        case SDLK_LEFT:
        case SDLK_PAGEUP:
            view->page = designed_back(view->page, step);
            break;
        case SDLK_HOME:
            view->page = 1;
            break;
        case SDLK_END:
            view->page = view->count;
            break;
        case SDLK_ESCAPE:
            return 1;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

void designed_view_book(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span,
                        const char *name) {
    // redraw starts at 1 so that the first page is shown before the first wait.
    DesignedView view = {1, pages[0], 1};
    SDL_Event event;

    for (;;) {
        if (view.redraw) {
            designed_show_page(ctx, pages, span, view.page, name);
            view.redraw = 0;
        }
        /* A failed wait would fail again at once; leave rather than spin. */
        if (!SDL_WaitEvent(&event))
            return;
        if (designed_view_event(&view, &event))
            return;
    }
}
