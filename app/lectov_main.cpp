#include <stdio.h>
#include <string.h>

#include "app/lectov_app.h"

/* Null after a start-up failure, with SDL already shut down where it came up. */
Charactron *lectov_start(void) {
    Charactron *ctx;

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Couldn't init SDL: %s\n", SDL_GetError());
        return NULL;
    }
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    /* Some window systems take the icon only before the window exists. */
    set_window_icon();
    if (!SDL_SetVideoMode(LECTOV_WIDTH, LECTOV_HEIGHT, LECTOV_DEPTH,
                          SDL_SWSURFACE | SDL_ANYFORMAT)) {
        fprintf(stderr, "Couldn't set video mode: %s\n", SDL_GetError());
        SDL_Quit();
        return NULL;
    }
    ctx = charactron_open(open_default_font(), NULL);
    if (!ctx) {
        fprintf(stderr, "Couldn't open charactron with default font\n");
        SDL_Quit();
        return NULL;
    }
    return ctx;
}

/* Applies the shared colour value unless no option has yet held a whole
 * colour: before that, the fields a failed scan did not reach are not
 * colours the user asked for. */
static void apply_color(Charactron *ctx, int which, const char *value, SDL_Color *color,
                        int *have_color) {
    if (parse_color(value, color) == 0)
        *have_color = 1;
    else
        fprintf(stderr, "Invalid color \"%s\"\n", value);
    if (*have_color)
        charactron_setcolor(ctx, which, *color);
}

/* The argument after -fg or -bg is always its value, whatever it looks like;
 * an option in last place has none and names a book. */
void lectov_arguments(Charactron *ctx, int argc, char **argv) {
    SDL_Color color = {0, 0, 0, 0};
    int have_color = 0;
    int i;

    for (i = 1; i < argc; i++) {
        if (i < argc - 1 && strcmp(argv[i], "-fg") == 0) {
            i++;
            apply_color(ctx, 1, argv[i], &color, &have_color);
        } else if (i < argc - 1 && strcmp(argv[i], "-bg") == 0) {
            i++;
            apply_color(ctx, 0, argv[i], &color, &have_color);
        } else {
            run_book(ctx, argv[i]);
        }
    }
}

/* The default font stays mapped until the process ends. */
void lectov_finish(Charactron *ctx) {
    charactron_free(ctx);
    SDL_Quit();
}

int lectov_main(int argc, char **argv) {
    Charactron *ctx = lectov_start();

    if (!ctx)
        return 1;
    lectov_arguments(ctx, argc, argv);
    lectov_finish(ctx);
    return 0;
}
