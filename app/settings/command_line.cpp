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

/* Walked as the argument loop walks it, so that the value of an option is
 * never taken for a request. */
int command_line_request(int argc, char **argv) {
    for (int i = 1; i < argc; i += command_line_width(command_line_option(argc, argv, i))) {
        const SettingRow *row = command_line_option(argc, argv, i);
        if (row && row->scope == SETTING_REQUEST)
            return row->low;
    }
    return REQUEST_NONE;
}

int command_line_read(Settings *settings, int argc, char **argv, int i) {
    const SettingRow *row = command_line_option(argc, argv, i);
    char why[256];
    if (!row || !row->read)
        return 0;
    char *value = row->value ? argv[i + 1] : NULL;
    if (row->read(settings, row, argv[i], value, why, sizeof why) == 0)
        return 0;
    fprintf(stderr, "Invalid %s \"%s\"\n", row->what, value);
    return -1;
}

void command_line_window(Settings *settings, int argc, char **argv) {
    for (int i = 1; i < argc; i += command_line_width(command_line_option(argc, argv, i))) {
        const SettingRow *row = command_line_option(argc, argv, i);
        if (row && row->scope == SETTING_WINDOW)
            command_line_read(settings, argc, argv, i);
    }
}
