/* The command line: its options, colour values, requests that need no
 * window, and the name of a book as the caption shows it.
 *
 *   -fg RRGGBB  -bg RRGGBB  -reflow  -noreflow  -encoding NAME
 *                                   for the books that follow them
 *   -scale N  -fullscreen  -size WxH  -status on|off
 *                                   for the window, wherever they stand
 *   -h --help  -V --version         print and end, without a window
 *
 * The argument after an option with a value is always its value; such an
 * option in last place has none and names a book, as "-fg" does. */
#ifndef APP_COMMAND_LINE_H
#define APP_COMMAND_LINE_H

#include <SDL.h>

struct Settings;

int parse_color(const char *text, SDL_Color *color);
/* Exactly six hexadecimal digits. */
int color_value_valid(const char *text);
const char *base_name(const char *path);

enum Option {
    OPTION_BOOK,
    OPTION_FG,
    OPTION_BG,
    OPTION_REFLOW,
    OPTION_NOREFLOW,
    OPTION_ENCODING,
    OPTION_SCALE,
    OPTION_FULLSCREEN,
    OPTION_SIZE,
    OPTION_STATUS
};

/* What argv[i] is; an option with a value takes argv[i + 1]. */
int command_line_option(int argc, char **argv, int i);
/* 2 for an option with a value, else 1. */
int command_line_width(int option);

enum { REQUEST_NONE, REQUEST_HELP, REQUEST_VERSION };
int command_line_request(int argc, char **argv);

/* The window's options into settings, over what the file set; a bad value
 * is told ("Invalid scale \"9\"") and changes nothing. */
void command_line_window(struct Settings *settings, int argc, char **argv);

#endif
