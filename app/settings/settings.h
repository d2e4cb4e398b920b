/* Everything the reader can choose, in one record that the rest of the
 * program reads: from its defaults, then the configuration file, then the
 * command line, which wins.
 *
 * The configuration file, lectov.conf among the user's settings
 * (os_config_file), holds one setting a line; a line whose first character
 * other than a blank is '#' is a comment:
 *
 *     bind KEY ACTION        KEY as SDL names it ("page down", "f1", "n"),
 *                            "ctrl+KEY", "joy-button N" or
 *                            "joy-hat left|right|up|down"
 *     ink RRGGBB             paper RRGGBB
 *     reflow on|off          fullscreen on|off        status on|off
 *     scale N                (1 to 8)
 *     size WxH               (a display the grid fits)
 *     encoding NAME
 *
 * A bad line is told once as "lectov.conf:LINE: what" and the others still
 * apply; no file is no error; the file is only read. */
#ifndef APP_SETTINGS_H
#define APP_SETTINGS_H

#include <stddef.h>

#include <SDL.h>

#include "app/bindings/bindings.h"
#include "text_engine/display_profile.h"

enum { STATUS_AUTO, STATUS_ON, STATUS_OFF };

#define SETTINGS_SCALE_MAX 8
#define SETTINGS_ENCODING 64
/* A file of settings is a few lines; anything larger is not one. */
#define SETTINGS_FILE_MAX (64 << 10)

typedef struct Settings {
    Bindings bindings;
    SDL_Color ink, paper;
    int ink_set, paper_set; /* the file set them */
    /* For the books that follow: reflow as a book's saved choice is not
     * there, or always once the command line chose it; the encoding the
     * books are read in, instead of the one detected. */
    int reflow;
    int reflow_chosen;                /* by -reflow or -noreflow */
    char encoding[SETTINGS_ENCODING]; /* "" to detect it */
    int scale;
    int fullscreen;
    DisplayProfile display;
    int status; /* STATUS_*: where the caption is drawn in the window */
} Settings;

void settings_default(Settings *settings);

/* One line of the file; 0, or -1 with what is wrong with it in why. Key
 * names need video up (SDL_GetKeyName). */
int settings_line(Settings *settings, const char *line, char *why, size_t size);

/* Every line of text, each bad one told on standard error as
 * "NAME:LINE: what". */
void settings_text(Settings *settings, const char *text, size_t size, const char *name);

/* The user's lectov.conf, when there is one. */
void settings_read(Settings *settings);

/* "on" and "off" as 1 and 0; -1 for other text. */
int settings_switch(const char *text);
/* A whole number from 1 to SETTINGS_SCALE_MAX; -1 for other text. */
int settings_scale(const char *text);

#endif
