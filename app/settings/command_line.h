/* The command line: its options, colour values, requests that need no
 * window, and the name of a book as the caption shows it.
 *
 *   -fg RRGGBB  -bg RRGGBB  -reflow  -noreflow  -encoding NAME
 *                                   for the books that follow them
 *   -scale N  -fullscreen  -size WxH  -status on|off
 *                                   for the window, wherever they stand
 *   -h --help  -V --version         print and end, without a window
 *
 * The options are the rows of the table of settings that have one
 * (app/settings/setting_rows.cpp). The argument after an option with a
 * value is always its value; such an option in last place has none and
 * names a book, as "-fg" does. Any other argument that begins with '-' is
 * an unknown option, told and passed over; "--" ends the options, so that
 * every argument after it names a book ("--" "-notes.txt"). */
#ifndef APP_COMMAND_LINE_H
#define APP_COMMAND_LINE_H

#include <SDL.h>

struct Settings;

int parse_color(const char *text, SDL_Color *color);
/* Exactly six hexadecimal digits. */
int color_value_valid(const char *text);
const char *base_name(const char *path);

struct SettingRow;

/* What argv[i] is: the row of its option (app/settings/settings.h), or null
 * for a book or a folder. An option with a value takes argv[i + 1]; such an
 * option in last place has none and names a book. */
const struct SettingRow *command_line_option(int argc, char **argv, int i);
/* The arguments an option takes up with its value: 2 or 1 (1 for a book). */
int command_line_width(const struct SettingRow *row);

/* The arguments walked left to right, as every reader of them walks them:
 *
 *     lectov -fg 000000 a.txt --bogus -- -b.txt -scale 2
 *            OPTION     BOOK  UNKNOWN END BOOK  BOOK  BOOK
 *
 * An unknown option that misspells one with a value by its dashes or case
 * ("--scale 2", "-FG ff0000") takes the argument after it with it when that
 * is a value the option would take, so that it is not opened as a book. */
enum { ARGUMENT_BOOK, ARGUMENT_OPTION, ARGUMENT_UNKNOWN, ARGUMENT_END };

typedef struct CommandLine {
    int argc;
    char **argv;
    int next;  /* the argument looked at next */
    int ended; /* "--" was met: the rest name books */
} CommandLine;

void command_line_begin(CommandLine *walk, int argc, char **argv);
/* The next argument's kind, its index in *at and, for an option, its row in
 * *row (the walk moves past its value too); -1 when none is left. */
int command_line_next(CommandLine *walk, int *at, const struct SettingRow **row);

/* What the command line gets wrong before anything is shown, told on
 * standard error: an unknown option ("Unknown option --scale; lectov -h
 * lists them"), and an option for the books after the last book or folder
 * named, which nothing then follows ("-bg 000000 after the last book: no
 * book follows it"). The count told. */
int command_line_check(int argc, char **argv);

enum { REQUEST_NONE, REQUEST_HELP, REQUEST_VERSION };
int command_line_request(int argc, char **argv);

/* The option at argv[i] read into settings; a bad value is told and changes
 * nothing: "Invalid scale \"9\"", then on a line of its own what the option
 * takes ("-scale takes a whole number from 1 to 8"). 0, or -1 after telling
 * it. */
int command_line_read(struct Settings *settings, int argc, char **argv, int i);

/* The window's options into settings, over what the file set, wherever
 * they stand. */
void command_line_window(struct Settings *settings, int argc, char **argv);

#endif
