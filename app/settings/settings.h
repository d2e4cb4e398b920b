/* Everything the reader can choose, in one record that the rest of the
 * program reads: from its defaults, then the configuration file, then the
 * command line, which wins. One table (setting_rows.cpp) names each setting
 * once, for all of them: its name in the file, its option on the command
 * line, the value it takes, the reader of that value, and its line in
 * --help; the manual's options are held to it by a test.
 *
 *   name        option, other name   value       scope     read into
 *   "ink"       "-fg"                RRGGBB      books     ink, ink_set
 *   "reflow"    "-reflow" "-noreflow"            books     reflow, reflow_chosen
 *   "scale"     "-scale"             N           window    scale (1 to 8)
 *   null        "-h" "--help"                    request
 *   "bind"      null                 KEY ACTION  file      bindings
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
 *     size WxH               (the window's, at scale 1)
 *     font-size N            (1 to 8)
 *     encoding NAME          resume on|off
 *     chapter REGEX          a POSIX extended regular expression, the rest
 *                            of the line as written
 *
 * A bad line is told once as "lectov.conf:LINE: what" and the others still
 * apply; no file is no error; the file is only read.
 *
 * To add a setting: its field in Settings with its default in
 * settings_default, and one row in setting_rows.cpp, with a reader that
 * exists (a switch, a whole number between bounds, a colour, a size) or a
 * new one beside them. The command line, the file and --help follow the
 * row; the manual's OPTIONS gets its paragraph (SettingRows, in
 * tests/app/settings_test.cpp, says what it misses). What reads the setting
 * reads the record. */
#ifndef APP_SETTINGS_H
#define APP_SETTINGS_H

#include <stddef.h>

#include <SDL.h>

#include "app/bindings/bindings.h"
#include "text_engine/display_profile.h"

enum { STATUS_AUTO, STATUS_ON, STATUS_OFF };

#define SETTINGS_SCALE_MAX 8
#define SETTINGS_ENCODING 64
/* A file of settings is a few lines; one line too long for any setting is
 * told as that line, and anything larger than this is not a file of them. */
#define SETTINGS_FILE_MAX (16 << 20)

typedef struct Settings {
    Bindings bindings;
    SDL_Color ink, paper;
    int ink_set, paper_set; /* the file or an option set them */
    /* For the books that follow: reflow as a book's saved choice is not
     * there, or always once the command line chose it; the encoding the
     * books are read in, instead of the one detected. */
    int reflow;
    int reflow_chosen;                /* by -reflow or -noreflow */
    char encoding[SETTINGS_ENCODING]; /* "" to detect it */
    int scale;
    int fullscreen;
    DisplayProfile display;
    int font_size; /* Unifont's cells at N x N pixels, or 0 for the designed picture */
    int status;    /* STATUS_*: where the caption is drawn in the window */
    /* The file or the command line chose the window's size (size or scale),
     * the font size, full screen: the window as it was left does not. */
    int size_set, font_size_set, fullscreen_set;
    int resume; /* the books named open where they were left */
    /* The reader's chapter headings (chapter REGEX lines), made by the
     * first; the program's for its whole run. */
    struct ChapterPatterns *chapters;
} Settings;

/* Where a setting holds: for the books after it on the command line, for
 * the window wherever it stands, a request that needs no window (--help),
 * or in the file alone; there with the rest of the line as written for its
 * value (a pattern, whose blanks count). */
enum { SETTING_BOOKS, SETTING_WINDOW, SETTING_REQUEST, SETTING_FILE, SETTING_FILE_LINE };

struct SettingRow;
/* Reads value into settings as row says; option is the command line's
 * option that gave it (row->option or row->other), null from the file;
 * value is null for an option that takes none. 0, or -1 with what is
 * wrong in why, as the file tells it. */
typedef int (*SettingRead)(Settings *settings, const struct SettingRow *row, const char *option,
                           char *value, char *why, size_t size);

typedef struct SettingRow {
    const char *name;   /* in the file; null for an option of the command line alone */
    const char *option; /* on the command line; null for the file's alone */
    const char *other;  /* the option's other name (-noreflow, --help), or null */
    const char *value;  /* what it takes, as --help names it; null for none; of several
                         * words (KEY ACTION), the rest of the file's line */
    int scope;          /* SETTING_* */
    SettingRead read;   /* null for a request */
    size_t field;       /* offsetof the field of Settings read into */
    size_t flag;        /* offsetof an int the reader sets, or SETTING_NO_FLAG */
    int low, high;      /* a whole number's bounds; a request's REQUEST_* in low */
    const char *what;   /* a bad value on the command line: "Invalid WHAT \"value\"" */
    const char *help;   /* --help's words, lines after the first after a '\n' */
} SettingRow;

#define SETTING_NO_FLAG ((size_t)-1)

/* The table, in the order --help and the manual list it. */
const SettingRow *setting_rows(int *count);
/* The row whose name in the file is name, or null. */
const SettingRow *setting_named(const char *name);
/* The row whose option (or other name) is option, or null. */
const SettingRow *setting_option(const char *option);

void settings_default(Settings *settings);

/* One line of the file; 0, or -1 with what is wrong with it in why. Key
 * names need video up (SDL_GetKeyName). */
int settings_line(Settings *settings, const char *line, char *why, size_t size);

/* What reading the file told: how many messages, and the first of them, for
 * the status line at start (someone who starts Lectov from a menu sees no
 * standard error). */
#define SETTINGS_TOLD 640
typedef struct SettingsTold {
    int count;
    char first[SETTINGS_TOLD];
} SettingsTold;

/* Every line of text after a UTF-8 byte-order mark, each bad one told on
 * standard error as "NAME:LINE: what", the file's text in it with its
 * control characters escaped; counted in told, which may be null. */
void settings_text(Settings *settings, const char *text, size_t size, const char *name,
                   SettingsTold *told);

/* The user's lectov.conf, when there is one; told as settings_text does. */
void settings_read(Settings *settings, SettingsTold *told);

/* text with its control characters, a byte-order mark inside it and the
 * bytes that are not UTF-8 escaped ("\x1b", "\u0085", "\ufeff", "\xff"),
 * cut at a whole escape to fit size bytes with its NUL. */
void settings_escape(const char *text, char *out, size_t size);

/* "on" and "off" as 1 and 0; -1 for other text. */
int settings_switch(const char *text);

#endif
