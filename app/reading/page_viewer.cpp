/* The page viewer as designed (page_viewer.h): its steps, its caption and
 * its page shown. */
#include "app/reading/page_viewer.h"

#include <stdio.h>

#include "app/bindings/actions.h"

/* Written as differences so that a step near the largest page count cannot
 * overflow. */
Sint32 page_forward(Sint32 page, Sint32 count, Sint32 step) {
    // From page 95 of 100, a step of 10 finds only 5 pages left and stops at 100.
    return count - page < step ? count : page + step;
}

Sint32 page_back(Sint32 page, Sint32 step) {
    // From page 7, a step of 10 finds 6 pages before it and stops at 1; page 11 still takes the
    // whole step, also to 1.
    return page - 1 < step ? 1 : page - step;
}

// An action that turns no page gives 0 and leaves the view as it was, so the caller can go on to
// handle it.
int view_turn(ViewState *view, int action) {
    switch (action) {
    case ACTION_NEXT_PAGE:
        view->page = page_forward(view->page, view->count, 1);
        return 1;
    case ACTION_FORWARD_TEN:
        view->page = page_forward(view->page, view->count, 10);
        return 1;
    case ACTION_PREVIOUS_PAGE:
        view->page = page_back(view->page, 1);
        return 1;
    case ACTION_BACK_TEN:
        view->page = page_back(view->page, 10);
        return 1;
    case ACTION_FIRST_PAGE:
        view->page = 1;
        return 1;
    case ACTION_LAST_PAGE:
        view->page = view->count;
        return 1;
    default:
        return 0;
    }
}

void view_caption(const ViewState *view, const char *name, char *out, size_t size) {
    snprintf(out, size, "%s [%d/%ld]", name, view->page, (long)view->count);
}

void view_show(Window *window, Charactron *ctx, const SDL_MemSpan *span, const Sint32 *pages,
               const ViewState *view, const ReflowBreaks *breaks, const FindMatch *marked,
               const char *caption, const char *status) {
    // The layout calls take the address of the offset, so they are given a copy and not the
    // table's own entry.
    Sint32 start = pages[view->page];
    if (breaks)
        layout_page_reflow(ctx, span, &start, NULL, breaks);
    else
        layout_page(ctx, span, &start, NULL);
    // The match is marked on the page already laid out in ctx, under the same breaks, so this
    // comes after the layout and before the window shows it.
    if (marked)
        find_highlight(ctx, span, pages, view->page, breaks, marked);
    window_caption_status(window, ctx, caption, status ? status : caption);
}
