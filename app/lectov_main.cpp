#include "app/lectov_main.h"

#include <stdio.h>
#include <string.h>

#include "app/reading/book_flow.h"
#include "app/settings/command_line.h"
#include "app/library/library.h"
#include "app/settings/usage.h"
#include "app/window/video_driver.h"
#include "app/window/window_icon.h"
#include "platform/os.h"

/* The file's key names are SDL's, which it knows once video is up; the
 * window's size must be known before the mode is set. */
static void lectov_settings(Program *program, int argc, char **argv) {
    settings_default(&program->settings);
    settings_read(&program->settings);
    command_line_window(&program->settings, argc, argv);
}

/* The file's colours hold from the first book on, until an option changes
 * them. */
static void lectov_colours(Program *program) {
    if (program->settings.ink_set)
        charactron_setcolor(program->ctx, 1, program->settings.ink);
    if (program->settings.paper_set)
        charactron_setcolor(program->ctx, 0, program->settings.paper);
}

int lectov_start(Program *program, int argc, char **argv) {
    memset(program, 0, sizeof *program);
    if (video_start() < 0) {
        fprintf(stderr, "Couldn't init SDL: %s\n", SDL_GetError());
        return -1;
    }
    lectov_settings(program, argc, argv);
    gamepads_open(&program->pads);
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    /* Some window systems take the icon only before the window exists. */
    set_window_icon();
    if (window_open(&program->window, &program->settings) != 0) {
        fprintf(stderr, "Couldn't set video mode: %s\n", SDL_GetError());
        lectov_finish(program);
        return -1;
    }
    program->ctx = charactron_open(open_default_font(), window_display(&program->window));
    if (!program->ctx) {
        fprintf(stderr, "Couldn't open charactron with default font\n");
        lectov_finish(program);
        return -1;
    }
    lectov_colours(program);
    return 0;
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

/* "auto" goes back to detecting the encoding of the books that follow. */
static void apply_encoding(Settings *settings, const char *value) {
    if (value[0] == '\0' || strlen(value) >= sizeof settings->encoding)
        fprintf(stderr, "Invalid encoding \"%s\"\n", value);
    else
        snprintf(settings->encoding, sizeof settings->encoding, "%s",
                 strcmp(value, "auto") == 0 ? "" : value);
}

/* A folder named is shown as the library; the library is left for the
 * next argument as a book is. */
static int lectov_visit(Program *program, const char *path) {
    if (library_is_folder(path))
        return library_loop(program, path);
    return visit_book(program, path);
}

/* The argument after an option with a value is always its value, whatever
 * it looks like; such an option in last place has none and names a book.
 * The window's options were taken at start-up. With neither a book nor a
 * folder named, the library shows where the reader was last, in the
 * colours the options set. */
void lectov_arguments(Program *program, int argc, char **argv) {
    SDL_Color color = {0, 0, 0, 0};
    int i, named = 0, quit = 0;

    for (i = 1; i < argc; i++) {
        int option = command_line_option(argc, argv, i);
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (option == OPTION_FG)
            apply_color(program->ctx, 1, value, &color);
        else if (option == OPTION_BG)
            apply_color(program->ctx, 0, value, &color);
        else if (option == OPTION_REFLOW || option == OPTION_NOREFLOW) {
            program->settings.reflow = option == OPTION_REFLOW;
            program->settings.reflow_chosen = 1;
        } else if (option == OPTION_ENCODING)
            apply_encoding(&program->settings, value);
        else if (option == OPTION_BOOK) {
            named = 1;
            quit = lectov_visit(program, argv[i]) == VISIT_QUIT;
        }
        i += command_line_width(option) - 1;
        /* A quit signal ends the run once the book it came in is released. */
        if (quit || os_quit_requested())
            return;
    }
    if (!named)
        library_loop(program, NULL);
}

/* The default font stays mapped until the process ends. */
void lectov_finish(Program *program) {
    charactron_free(program->ctx);
    program->ctx = NULL;
    window_close(&program->window);
    gamepads_close(&program->pads);
    video_stop();
}

/* --help and --version need no window; the signals are caught before SDL
 * starts, which then keeps its own handlers out. */
int lectov_main(int argc, char **argv) {
    Program program;
    int request = command_line_request(argc, argv);

    if (request != REQUEST_NONE) {
        usage_print(request);
        return 0;
    }
    os_quit_catch();
    int started = lectov_start(&program, argc, argv) == 0;
    if (started) {
        lectov_arguments(&program, argc, argv);
        lectov_finish(&program);
    }
    os_quit_release();
    return started ? os_quit_status(0) : 1;
}
