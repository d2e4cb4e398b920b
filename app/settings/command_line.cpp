/* The command line: colour values, book names, and the options of the
 * table of settings read from the arguments. */
#include "app/settings/command_line.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "app/settings/settings.h"
#include "platform/os.h"

/* Only the fields converted before the scan stopped change, so a colour value
 * shared by several options keeps the rest of the previous colour. */
int parse_color(const char *text, SDL_Color *color) {
    if (sscanf(text, "%02hhx%02hhx%02hhx\n", &color->r, &color->g, &color->b) != 3)
        return -1;
    color->unused = 0;
    return 0;
}

/* Folders are separated as the system separates them (os_base_name): on
 * POSIX only by '/', a backslash being a character of the name like any
 * other. */
const char *base_name(const char *path) {
    return os_base_name(path);
}

/* Exactly six hexadecimal digits; parse_color alone takes more. */
int color_value_valid(const char *text) {
    size_t i;
    for (i = 0; i < 6; i++)
        if (!isxdigit((unsigned char)text[i]))
            return 0;
    return text[i] == '\0';
}

int command_line_width(const SettingRow *row) {
    return row && row->value ? 2 : 1;
}

const SettingRow *command_line_option(int argc, char **argv, int i) {
    const SettingRow *row = setting_option(argv[i]);
    return row && i + command_line_width(row) <= argc ? row : NULL;
}

void command_line_begin(CommandLine *walk, int argc, char **argv) {
    walk->argc = argc;
    walk->argv = argv;
    walk->next = 1;
    walk->ended = 0;
}

/* "-" alone names a book, as it names a file to other programs. */
static int command_line_dashed(const char *argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

/* The option an unknown one misspells by its dashes or its case ("--scale",
 * "-FG"), or null. */
static const SettingRow *command_line_misspelt(const char *argument) {
    while (argument[0] == '-' && argument[1] == '-')
        argument++;
    char name[32];
    size_t i;
    for (i = 0; argument[i] != '\0'; i++) {
        if (i + 1 >= sizeof name)
            return NULL;
        name[i] = (char)tolower((unsigned char)argument[i]);
    }
    name[i] = '\0';
    return setting_option(name);
}

/* Whether the argument after a misspelt option is the value meant for it:
 * "--scale 2" (2 is a scale), never "--scale book.txt", whose book stays a
 * book. */
static int command_line_takes_next(const CommandLine *walk, const SettingRow *meant) {
    if (!meant || !meant->value || !meant->read || walk->next >= walk->argc)
        return 0;
    /* Read as the option itself would read it, into settings thrown away. */
    Settings scratch;
    char value[256], why[256];
    if (strlen(walk->argv[walk->next]) >= sizeof value)
        return 0;
    strcpy(value, walk->argv[walk->next]);
    settings_default(&scratch);
    return meant->read(&scratch, meant, meant->option, value, why, sizeof why) == 0;
}

int command_line_next(CommandLine *walk, int *at, const SettingRow **row) {
    if (walk->next >= walk->argc)
        return -1;
    int i = walk->next;
    *at = i;
    *row = walk->ended ? NULL : command_line_option(walk->argc, walk->argv, i);
    walk->next += command_line_width(*row);
    if (*row)
        return ARGUMENT_OPTION;
    if (walk->ended || !command_line_dashed(walk->argv[i]))
        return ARGUMENT_BOOK;
    /* An option with a value in last place has none, and names a book. */
    if (setting_option(walk->argv[i]))
        return ARGUMENT_BOOK;
    if (strcmp(walk->argv[i], "--") == 0) {
        walk->ended = 1;
        return ARGUMENT_END;
    }
    if (command_line_takes_next(walk, command_line_misspelt(walk->argv[i])))
        walk->next++;
    return ARGUMENT_UNKNOWN;
}

/* Walked as the argument loop walks it, so that the value of an option is
 * never taken for a request. */
int command_line_request(int argc, char **argv) {
    CommandLine walk;
    const SettingRow *row;
    int i;
    command_line_begin(&walk, argc, argv);
    for (int kind; (kind = command_line_next(&walk, &i, &row)) >= 0;)
        if (kind == ARGUMENT_OPTION && row->scope == SETTING_REQUEST)
            return row->low;
    return REQUEST_NONE;
}

/* The option at i with its value, as it was given. */
static void command_line_tell_trailing(char **argv, int i, const SettingRow *row) {
    if (row->value)
        fprintf(stderr, "%s %s after the last book: no book follows it\n", argv[i], argv[i + 1]);
    else
        fprintf(stderr, "%s after the last book: no book follows it\n", argv[i]);
}

int command_line_check(int argc, char **argv) {
    CommandLine walk;
    const SettingRow *row;
    int i, told = 0, named = 0, trailing_from = 0;
    command_line_begin(&walk, argc, argv);
    for (int kind; (kind = command_line_next(&walk, &i, &row)) >= 0;) {
        if (kind == ARGUMENT_UNKNOWN) {
            fprintf(stderr, "Unknown option %s; lectov -h lists them\n", argv[i]);
            told++;
        } else if (kind == ARGUMENT_BOOK) {
            named = 1;
            trailing_from = walk.next;
        }
    }
    if (!named)
        return told;
    command_line_begin(&walk, argc, argv);
    walk.next = trailing_from;
    for (int kind; (kind = command_line_next(&walk, &i, &row)) >= 0;) {
        if (kind == ARGUMENT_OPTION && row->scope == SETTING_BOOKS) {
            command_line_tell_trailing(argv, i, row);
            told++;
        }
    }
    return told;
}

int command_line_read(Settings *settings, int argc, char **argv, int i) {
    const SettingRow *row = command_line_option(argc, argv, i);
    char why[256];
    if (!row || !row->read)
        return 0;
    char *value = row->value ? argv[i + 1] : NULL;
    if (row->read(settings, row, argv[i], value, why, sizeof why) == 0)
        return 0;
    fprintf(stderr, "Invalid %s \"%s\"\n%s\n", row->what, value, why);
    return -1;
}

void command_line_window(Settings *settings, int argc, char **argv) {
    CommandLine walk;
    const SettingRow *row;
    int i;
    command_line_begin(&walk, argc, argv);
    for (int kind; (kind = command_line_next(&walk, &i, &row)) >= 0;)
        if (kind == ARGUMENT_OPTION && row->scope == SETTING_WINDOW)
            command_line_read(settings, argc, argv, i);
}
