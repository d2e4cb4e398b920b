/* The table of settings (settings.h) and the readers of their values, each
 * one for the file and the command line alike. */
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "app/settings/command_line.h"
#include "app/settings/settings.h"
#include "book/chapters.h"
#include "platform/os.h"
#include "text_engine/charactron.h"

static int setting_why(char *why, size_t size, const char *text) {
    snprintf(why, size, "%s", text);
    return -1;
}

/* text with one value in it: "no key is named \"%s\"" */
static int setting_why_value(char *why, size_t size, const char *text, const char *value) {
    snprintf(why, size, text, value);
    return -1;
}

/* The setting as the reader wrote it: the option on the command line, the
 * name in the file. */
static const char *setting_who(const SettingRow *row, const char *option) {
    return option ? option : row->name;
}

static void *setting_field(Settings *settings, size_t field) {
    return (char *)settings + field;
}

static void setting_flag(Settings *settings, const SettingRow *row) {
    if (row->flag != SETTING_NO_FLAG)
        *(int *)setting_field(settings, row->flag) = 1;
}

/* Six hexadecimal digits into an SDL_Color; the flag says it was set. The
 * digits of a colour as web pages write it, "#ff0000", are told without
 * their '#'. */
static int setting_color(Settings *settings, const SettingRow *row, const char *option, char *value,
                         char *why, size_t size) {
    SDL_Color *color = (SDL_Color *)setting_field(settings, row->field);
    const char *who = setting_who(row, option);
    if (value[0] == '#' && color_value_valid(value + 1)) {
        snprintf(why, size, "%s takes the six digits without the '#': %s %s", who, who, value + 1);
        return -1;
    }
    if (!color_value_valid(value) || parse_color(value, color) != 0) {
        snprintf(why, size, "%s takes six hexadecimal digits, RRGGBB", who);
        return -1;
    }
    setting_flag(settings, row);
    return 0;
}

/* on or off into an int; an option without a value is on, or off when it
 * is the row's other name, and sets the flag: the command line chose. */
static int setting_on_off(Settings *settings, const SettingRow *row, const char *option,
                          char *value, char *why, size_t size) {
    int *field = (int *)setting_field(settings, row->field);
    if (!value) {
        *field = !(row->other && strcmp(option, row->other) == 0);
        setting_flag(settings, row);
        return 0;
    }
    int on = settings_switch(value);
    if (on < 0)
        return setting_why_value(why, size, "%s takes on or off", setting_who(row, option));
    *field = on;
    return 0;
}

/* on or off as STATUS_ON or STATUS_OFF. */
static int setting_status(Settings *settings, const SettingRow *row, const char *option,
                          char *value, char *why, size_t size) {
    int on = settings_switch(value);
    if (on < 0)
        return setting_why_value(why, size, "%s takes on or off", setting_who(row, option));
    *(int *)setting_field(settings, row->field) = on ? STATUS_ON : STATUS_OFF;
    return 0;
}

/* Decimal digits, without a leading zero, from low to high. */
static int setting_number(Settings *settings, const SettingRow *row, const char *option,
                          char *value, char *why, size_t size) {
    long number = 0;
    size_t i = 0;
    for (; value[i] >= '0' && value[i] <= '9' && i < 9; i++)
        number = number * 10 + (value[i] - '0');
    if (i == 0 || value[i] != '\0' || (value[0] == '0' && i > 1) || number < row->low ||
        number > row->high) {
        snprintf(why, size, "%s takes a whole number from %d to %d", setting_who(row, option),
                 row->low, row->high);
        return -1;
    }
    *(int *)setting_field(settings, row->field) = (int)number;
    setting_flag(settings, row);
    return 0;
}

/* on or off, which chooses for the window either way. */
static int setting_window_switch(Settings *settings, const SettingRow *row, const char *option,
                                 char *value, char *why, size_t size) {
    if (setting_on_off(settings, row, option, value, why, size) != 0)
        return -1;
    setting_flag(settings, row);
    return 0;
}

static int setting_size(Settings *settings, const SettingRow *row, const char *option, char *value,
                        char *why, size_t size) {
    DisplayProfile *display = (DisplayProfile *)setting_field(settings, row->field);
    if (display_profile_parse_window(value, display) != 0) {
        snprintf(why, size, "%s takes WxH in pixels, from %dx%d to %dx%d", setting_who(row, option),
                 DISPLAY_MIN_SIDE, DISPLAY_MIN_SIDE, DISPLAY_MAX_WIDTH, DISPLAY_MAX_HEIGHT);
        return -1;
    }
    setting_flag(settings, row);
    return 0;
}

/* A name of printable ASCII with a letter or a digit in it: glibc's iconv
 * takes a name that folds to nothing ("", "-", "\xff") for the locale's. */
static int setting_encoding_name(const char *name) {
    int alnum = 0;
    for (const char *c = name; *c; c++) {
        if (*c <= 0x20 || *c >= 0x7F)
            return 0;
        alnum = alnum || isalnum((unsigned char)*c);
    }
    return alnum;
}

/* "auto" goes back to detecting the encoding of the books that follow; a
 * name the system's converter does not know would only fail every book. */
static int setting_encoding(Settings *settings, const SettingRow *row, const char *option,
                            char *value, char *why, size_t size) {
    char *encoding = (char *)setting_field(settings, row->field);
    if (value[0] == '\0' || strlen(value) >= SETTINGS_ENCODING)
        return setting_why(why, size, "the encoding's name is too long");
    if (strcmp(value, "auto") != 0) {
        OsConverter *converter = setting_encoding_name(value) ? os_converter_open(value) : NULL;
        if (!converter) {
            snprintf(why, size,
                     "%s takes a name the system's converter knows (GBK, UTF-16LE, ...), "
                     "not \"%s\"",
                     setting_who(row, option), value);
            return -1;
        }
        os_converter_close(converter);
    }
    snprintf(encoding, SETTINGS_ENCODING, "%s", strcmp(value, "auto") == 0 ? "" : value);
    return 0;
}

/* Why a key named as SDL names it cannot be bound, or null: the inputs are
 * read with Ctrl alone among the modifiers, and SDL tells a lock key only as
 * it locks and as it unlocks, a press each. */
static const char *setting_unbindable(const char *key, const Binding *row) {
    static const char *const OTHER_MODIFIERS[] = {"shift+", "alt+", "meta+", "super+"};
    for (const char *modifier : OTHER_MODIFIERS)
        if (strncasecmp(key, modifier, strlen(modifier)) == 0)
            return "only Ctrl is read with a key (ctrl+KEY); a key with Shift is named by what "
                   "it types, as N or ?";
    if (row && row->kind == INPUT_KEY &&
        (row->code == SDLK_CAPSLOCK || row->code == SDLK_NUMLOCK || row->code == SDLK_SCROLLOCK))
        return "a lock key is told only every other press, and cannot be bound";
    return NULL;
}

/* KEY ACTION: the action's name is the last word, the key all before it. */
static int setting_bind(Settings *settings, const SettingRow *, const char *, char *value,
                        char *why, size_t size) {
    char *action_name = strrchr(value, ' ');
    if (!action_name)
        return setting_why(why, size, "bind takes a key and an action");
    *action_name++ = '\0';
    char *key = value;
    size_t length = strlen(key);
    while (length > 0 && key[length - 1] == ' ')
        key[--length] = '\0';
    int action = action_named(action_name);
    if (action == ACTION_NONE)
        return setting_why_value(why, size, "no action is named \"%s\"", action_name);
    Binding row;
    memset(&row, 0, sizeof row);
    int parsed = binding_parse_input(key, &row);
    const char *unbindable = setting_unbindable(key, parsed == 0 ? &row : NULL);
    if (unbindable) {
        snprintf(why, size, "%s: %s", key, unbindable);
        return -1;
    }
    if (parsed != 0)
        return setting_why_value(why, size, "no key is named \"%s\"", key);
    row.action = (Uint8)action;
    if (bindings_bind(&settings->bindings, row) != 0)
        return setting_why(why, size, "too many keys are bound");
    return 0;
}

/* A heading pattern of the reader's, for the books opened from now on. */
static int setting_chapter(Settings *settings, const SettingRow *, const char *, char *value,
                           char *why, size_t size) {
    if (!settings->chapters)
        settings->chapters = chapter_patterns_new();
    if (!settings->chapters)
        return setting_why(why, size, "no memory for the pattern");
    char error[256];
    if (chapter_patterns_add(settings->chapters, value, error, sizeof error) == 0)
        return 0;
    snprintf(why, size, "\"%s\" is no pattern: %s", value, error);
    return -1;
}

#define FIELD(name) offsetof(Settings, name)

/* name, option, other name, value, scope, reader, field, flag, low, high,
 * the command line's word for a bad value, --help's words. */
static const SettingRow SETTING_ROWS[] = {
    {"ink", "-fg", NULL, "RRGGBB", SETTING_BOOKS, setting_color, FIELD(ink), FIELD(ink_set), 0, 0,
     "color", "ink colour (six hex digits)"},
    {"paper", "-bg", NULL, "RRGGBB", SETTING_BOOKS, setting_color, FIELD(paper), FIELD(paper_set),
     0, 0, "color", "paper colour"},
    {"reflow", "-reflow", "-noreflow", NULL, SETTING_BOOKS, setting_on_off, FIELD(reflow),
     FIELD(reflow_chosen), 0, 0, "reflow",
     "paragraphs reflowed or lines as they are (w while reading)"},
    {"encoding", "-encoding", NULL, "NAME", SETTING_BOOKS, setting_encoding, FIELD(encoding),
     SETTING_NO_FLAG, 0, 0, "encoding",
     "read the books as NAME (GBK, UTF-16LE, ...; auto: detect)"},
    {"resume", "-resume", "-noresume", NULL, SETTING_BOOKS, setting_on_off, FIELD(resume),
     SETTING_NO_FLAG, 0, 0, "resume", "open the books where they were left, or at page 1"},
    {"scale", "-scale", NULL, "N", SETTING_WINDOW, setting_number, FIELD(scale), FIELD(size_set), 1,
     SETTINGS_SCALE_MAX, "scale", "N times larger (1 to 8)"},
    {"fullscreen", "-fullscreen", NULL, NULL, SETTING_WINDOW, setting_window_switch,
     FIELD(fullscreen), FIELD(fullscreen_set), 0, 0, "fullscreen", "the whole screen"},
    {"size", "-size", NULL, "WxH", SETTING_WINDOW, setting_size, FIELD(display), FIELD(size_set), 0,
     0, "size", "a display of W x H pixels, with the grid that fills it"},
    {"font-size", "-font-size", NULL, "N", SETTING_WINDOW, setting_number, FIELD(font_size),
     FIELD(font_size_set), 1, CHARACTRON_SIZE_MAX, "font size",
     "Unifont's own cells at N x N pixels (1 to 8), as many\n"
     "as the window holds"},
    {"status", "-status", NULL, "on|off", SETTING_WINDOW, setting_status, FIELD(status),
     SETTING_NO_FLAG, 0, 0, "status",
     "the caption drawn in the window or not (by default where\n"
     "no title bar shows it: a framebuffer, the whole screen)"},
    {NULL, "-h", "--help", NULL, SETTING_REQUEST, NULL, 0, SETTING_NO_FLAG, REQUEST_HELP, 0, NULL,
     "show this help and exit"},
    {NULL, "-V", "--version", NULL, SETTING_REQUEST, NULL, 0, SETTING_NO_FLAG, REQUEST_VERSION, 0,
     NULL, "show the version and exit"},
    {"bind", NULL, NULL, "KEY ACTION", SETTING_FILE, setting_bind, FIELD(bindings), SETTING_NO_FLAG,
     0, 0, NULL, NULL},
    {"chapter", NULL, NULL, "REGEX", SETTING_FILE_LINE, setting_chapter, FIELD(chapters),
     SETTING_NO_FLAG, 0, 0, NULL, NULL},
};

const SettingRow *setting_rows(int *count) {
    *count = (int)(sizeof SETTING_ROWS / sizeof SETTING_ROWS[0]);
    return SETTING_ROWS;
}

const SettingRow *setting_named(const char *name) {
    for (const SettingRow &row : SETTING_ROWS)
        if (row.name && strcmp(row.name, name) == 0)
            return &row;
    return NULL;
}

const SettingRow *setting_option(const char *option) {
    for (const SettingRow &row : SETTING_ROWS)
        if ((row.option && strcmp(row.option, option) == 0) ||
            (row.other && strcmp(row.other, option) == 0))
            return &row;
    return NULL;
}
