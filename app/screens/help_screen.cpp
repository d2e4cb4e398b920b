/* The help page as a screen (help_screen.h). */
#include "app/screens/help_screen.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "app/bindings/key_guide.h"
#include "app/screens/screen_loop.h"

static void help_show(Screen *screen, Program *program) {
    HelpScreen *help = (HelpScreen *)screen;
    Charactron *ctx = program->ctx;
    std::string text =
        guide_screen_page(&program->settings.bindings, help->guide, help->what, help->group,
                          charactron_columns(ctx), charactron_rows(ctx));
    SDL_MemSpan page = {};
    page.data = (Uint8 *)&text[0];
    page.length = (Sint32)text.size();
    window_show(&program->window, ctx, &page, 0, help->caption);
}

/* Every input shows it again, or returns. */
static void help_act(Screen *screen, Program *, int action, const Input *) {
    screen->redraw = 1;
    if (action == ACTION_CLOSE) {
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

static const ScreenCalls HELP_CALLS = {help_show, help_act, NULL, help_leave, NULL, NULL, NULL};

static int help_from_gamepad(const Input *input) {
    return input->kind == INPUT_JOY_BUTTON || input->kind == INPUT_JOY_HAT ||
           input->kind == INPUT_JOY_AXIS;
}

int help_open(Program *program, Screen *under, int guide, const char *what, const Input *asked,
              const char *caption) {
    HelpScreen *help = (HelpScreen *)malloc(sizeof *help);
    if (!help)
        return -1;
    screen_over(&help->screen, &HELP_CALLS, SCREEN_HELP, under);
    help->guide = guide;
    help->what = what;
    help->group = help_from_gamepad(asked) ? GUIDE_GAMEPAD : GUIDE_KEYS;
    snprintf(help->caption, sizeof help->caption, "%s", caption);
    return screens_open(program, &help->screen);
}
