/* Start-up, the arguments fed to the loop of screens, shut-down
 * (lectov_main.h). */
#include "app/lectov_main.h"

#include <stdio.h>
#include <string.h>

#include "app/library/contents_screen.h"
#include "app/library/library_screen.h"
#include "app/reading/book_flow.h"
#include "app/screens/screen_loop.h"
#include "app/settings/command_line.h"
#include "app/settings/usage.h"
#include "app/window/video_driver.h"
#include "app/window/window_kept.h"
#include "app/window/window_icon.h"
#include "book/book_open.h"
#include "platform/os.h"

/* The file's key names are SDL's, which it knows once video is up; the
 * window's size must be known before the mode is set. */
static void lectov_settings(Program *program, int argc, char **argv, SettingsTold *told) {
    settings_default(&program->settings);
    settings_read(&program->settings, told);
    command_line_window(&program->settings, argc, argv);
    window_recall(&program->settings);
    book_use_chapter_patterns(program->settings.chapters);
}

/* The colours of the file, and of the options read so far, for the books
 * that follow. */
static void lectov_colours(Program *program) {
    if (program->settings.ink_set)
        charactron_setcolor(program->ctx, 1, program->settings.ink);
    if (program->settings.paper_set)
        charactron_setcolor(program->ctx, 0, program->settings.paper);
}

/* The file's first message on the page for a while, with how many there
 * were: the standard error of a program started from a menu is nowhere. */
static void lectov_tell_file(Program *program, const SettingsTold *told) {
    char notice[SETTINGS_TOLD + 64];
    if (told->count == 0)
        return;
    if (told->count == 1)
        snprintf(notice, sizeof notice, "%s", told->first);
    else
        snprintf(notice, sizeof notice, "%s (1 of %d messages)", told->first, told->count);
    window_notice(&program->window, notice, SDL_GetTicks());
}

int lectov_start(Program *program, int argc, char **argv) {
    SettingsTold told;
    memset(program, 0, sizeof *program);
    if (video_start() < 0) {
        fprintf(stderr, "Couldn't init SDL: %s\n", SDL_GetError());
        return -1;
    }
    lectov_settings(program, argc, argv, &told);
    gamepads_open(&program->pads);
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    /* Some window systems take the icon only before the window exists. */
    set_window_icon();
    if (window_open(&program->window, &program->settings) != 0) {
        fprintf(stderr, "Couldn't set video mode: %s\n", SDL_GetError());
        lectov_finish(program);
        return -1;
    }
    program->ctx = window_open_engine(&program->window, open_default_font());
    if (!program->ctx) {
        fprintf(stderr, "Couldn't open charactron with default font\n");
        lectov_finish(program);
        return -1;
    }
    lectov_colours(program);
    lectov_tell_file(program, &told);
    program->contents = contents_screen_open;
    return 0;
}

/* The arguments still to walk. */
typedef struct Arguments {
    CommandLine walk;
    int named; /* a book or a folder was named */
} Arguments;

/* A folder named is shown as the library, which is left for the next
 * argument as a book is. */
static Screen *lectov_visit(Program *program, const char *path) {
    int outcome;
    if (library_is_folder(path))
        return library_screen_open(program, path);
    return book_flow_open(program, path, program->settings.resume, &outcome);
}

/* The next book or folder shown, the options before it read (a bad value
 * is told and changes nothing; the window's were read at start-up, and
 * unknown options told before the first); 0 when
 * the arguments are used up, or a quit signal came. With neither a book
 * nor a folder named, the library shows where the reader was last, in the
 * colours the options set. */
static int lectov_next(Program *program, void *arg) {
    Arguments *args = (Arguments *)arg;
    char **argv = args->walk.argv;
    const SettingRow *row;
    int i;
    for (int kind; (kind = command_line_next(&args->walk, &i, &row)) >= 0;) {
        if (kind == ARGUMENT_OPTION && row->scope == SETTING_BOOKS) {
            if (command_line_read(&program->settings, args->walk.argc, argv, i) == 0)
                lectov_colours(program);
        } else if (kind == ARGUMENT_BOOK) {
            args->named = 1;
            Screen *screen = lectov_visit(program, argv[i]);
            if (screen && screens_open(program, screen) == 0)
                return 1;
        }
        if (program->quit || os_quit_requested())
            return 0;
    }
    if (args->named)
        return 0;
    args->named = 1;
    Screen *library = library_screen_open(program, NULL);
    return library && screens_open(program, library) == 0;
}

void lectov_arguments(Program *program, int argc, char **argv) {
    Arguments args;
    command_line_check(argc, argv);
    command_line_begin(&args.walk, argc, argv);
    args.named = 0;
    screens_run(program, lectov_next, &args);
}

/* The default font stays mapped until the process ends. */
void lectov_finish(Program *program) {
    if (program->ctx)
        window_keep(&program->window);
    charactron_free(program->ctx);
    program->ctx = NULL;
    book_use_chapter_patterns(NULL);
    chapter_patterns_free(program->settings.chapters);
    program->settings.chapters = NULL;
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
    os_window_text_locale();
    int started = lectov_start(&program, argc, argv) == 0;
    if (started) {
        lectov_arguments(&program, argc, argv);
        lectov_finish(&program);
    }
    os_quit_release();
    return started ? os_quit_status(0) : 1;
}
