#include <stdio.h>
#include <string.h>

#include "app/lectov_app.h"
#include "app/library.h"
#include "app/reader.h"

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

/* A value that is not exactly six hexadecimal digits is reported and
 * applied to nothing, so it can neither leave the previous option's colour
 * in place nor take a colour from its first digits. */
static void apply_color(Charactron *ctx, int which, const char *value, SDL_Color *color) {
    if (!color_value_valid(value) || parse_color(value, color) != 0) {
        fprintf(stderr, "Invalid color \"%s\"\n", value);
        return;
    }
    charactron_setcolor(ctx, which, *color);
}

/* The argument after -fg or -bg is always its value, whatever it looks like;
 * an option in last place has none and names a book. A folder named is
 * shown as the library; with neither a book nor a folder named, the library
 * shows where the reader was last, in the colours the options set. */
void lectov_arguments(Charactron *ctx, int argc, char **argv) {
    SDL_Color color = {0, 0, 0, 0};
    int i, named = 0;

    for (i = 1; i < argc; i++) {
        if (i < argc - 1 && strcmp(argv[i], "-fg") == 0) {
            i++;
            apply_color(ctx, 1, argv[i], &color);
        } else if (i < argc - 1 && strcmp(argv[i], "-bg") == 0) {
            i++;
            apply_color(ctx, 0, argv[i], &color);
        } else {
            named = 1;
            if (library_is_folder(argv[i]))
                library_loop(ctx, argv[i]);
            else
                run_book(ctx, argv[i]);
        }
        /* A quit signal ends the run once the book it came in is released. */
        if (os_quit_requested())
            break;
    }
    if (!named && !os_quit_requested())
        library_loop(ctx, NULL);
}

/* The default font stays mapped until the process ends. */
void lectov_finish(Charactron *ctx) {
    charactron_free(ctx);
    SDL_Quit();
}

/* --help and --version need no window; the signals are caught before SDL
 * starts, which then keeps its own handlers out. */
int lectov_main(int argc, char **argv) {
    int request = command_line_request(argc, argv);
    Charactron *ctx;

    if (request != REQUEST_NONE) {
        usage_print(request);
        return 0;
    }
    os_quit_catch();
    ctx = lectov_start();
    if (ctx) {
        lectov_arguments(ctx, argc, argv);
        lectov_finish(ctx);
    }
    os_quit_release();
    return ctx ? os_quit_status(0) : 1;
}
