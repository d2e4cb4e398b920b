/* The help pages as a screen (help_screen.h). */
#include "app/screens/help_screen.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/screens/screen_loop.h"

// Draws and steps through paged text that tells the inputs of another screen. help_open fills a
// heap record, counts its pages and pushes it; from then on the screen is driven through
// HELP_CALLS until help_leave frees it. help_show lays the text out afresh at each frame and
// refreshes help->pages, the count help_act tests before it turns a page.
static void help_show(Screen *screen, Program *program) {
    HelpScreen *help = (HelpScreen *)screen;
    Charactron *ctx = program->ctx;
    std::vector<std::string> pages =
        guide_pages(&program->settings.bindings, &help->guide, help->group, charactron_columns(ctx),
                    charactron_rows(ctx));
    help->pages = (int)pages.size();
    // A changed grid can need fewer pages than before: at index 2 of 3, a new layout of 2 pages
    // brings it back to index 1, captioned 2/2.
    if (help->page >= help->pages)
        help->page = help->pages - 1;
    // The 32 bytes beyond the longest name hold the suffix: with two ten-digit numbers it takes
    // 29, and the ending zero one more.
    char caption[HELP_CAPTION + 32];
    if (help->pages > 1)
        snprintf(caption, sizeof caption, "%s [help %d/%d]", help->name, help->page + 1,
                 help->pages);
    else
        snprintf(caption, sizeof caption, "%s [help]", help->name);
    std::string &text = pages[(size_t)help->page];
    // The span borrows the bytes held in pages, so that vector has to live until window_show
    // returns.
    SDL_MemSpan page = {};
    page.data = (Uint8 *)&text[0];
    page.length = (Sint32)text.size();
    window_show(&program->window, ctx, &page, 0, caption);
}

/* Every input shows it again, turns its page, or returns. */
static void help_act(Screen *screen, Program *program, int action, const Input *input) {
    HelpScreen *help = (HelpScreen *)screen;
    screen->redraw = 1;
    if (action == ACTION_CLOSE) {
        // The input is looked up a second time, in the book's rows, to tell a page turn from a
        // plain close. With 2 pages, next goes from index 0 to 1; next again fails the test 2 < 2
        // and closes.
        int turn = bindings_find(&program->settings.bindings, SCREEN_BOOK, input);
        if (turn == ACTION_NEXT_PAGE && help->page + 1 < help->pages)
            help->page++;
        else if (turn == ACTION_PREVIOUS_PAGE && help->page > 0)
            help->page--;
        else
            screen->done = 1;
    } else if (action == ACTION_LEAVE) {
        /* and the screens it is over, as the contents over a book */
        for (Screen *over = screen; over; over = over->under)
            over->done = 1;
    }
}

static void help_leave(Screen *screen, Program *) {
    free(screen);
}

// The first null is resize: help_show fits the text to the grid by itself.
static const ScreenCalls HELP_CALLS = {help_show, help_act, NULL, help_leave, NULL, NULL, NULL};

static int help_from_gamepad(const Input *input) {
    return input->kind == INPUT_JOY_BUTTON || input->kind == INPUT_JOY_HAT ||
           input->kind == INPUT_JOY_AXIS;
}

int help_open(Program *program, Screen *under, const GuideScreen *guide, const Input *asked,
              const char *name) {
    HelpScreen *help = (HelpScreen *)malloc(sizeof *help);
    if (!help)
        return -1;
    screen_over(&help->screen, &HELP_CALLS, SCREEN_HELP, under);
    help->guide = *guide;
    help->group = help_from_gamepad(asked) ? GUIDE_GAMEPAD : GUIDE_KEYS;
    help->page = 0;
    /* Counted now for the grid shown, so that an input before the first
     * frame turns the pages it will show; shown again when it changes. */
    help->pages = (int)guide_pages(&program->settings.bindings, &help->guide, help->group,
                                   charactron_columns(program->ctx), charactron_rows(program->ctx))
                      .size();
    snprintf(help->name, sizeof help->name, "%s", name);
    return screens_open(program, &help->screen);
}
