#include "app/command_line.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "app/settings.h"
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

static const struct {
    const char *name;
    int option;
    int width;
} OPTIONS[] = {
    {"-fg", OPTION_FG, 2},
    {"-bg", OPTION_BG, 2},
    {"-reflow", OPTION_REFLOW, 1},
    {"-noreflow", OPTION_NOREFLOW, 1},
    {"-encoding", OPTION_ENCODING, 2},
    {"-scale", OPTION_SCALE, 2},
    {"-fullscreen", OPTION_FULLSCREEN, 1},
    {"-size", OPTION_SIZE, 2},
    {"-status", OPTION_STATUS, 2},
};

int command_line_width(int option) {
    for (const auto &o : OPTIONS)
        if (o.option == option)
            return o.width;
    return 1;
}

int command_line_option(int argc, char **argv, int i) {
    for (const auto &o : OPTIONS)
        if (strcmp(argv[i], o.name) == 0 && i + o.width <= argc)
            return o.option;
    return OPTION_BOOK;
}

/* Walked as the argument loop walks it, so that the value of an option is
 * never taken for a request. */
int command_line_request(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        int option = command_line_option(argc, argv, i);
        if (option != OPTION_BOOK)
            i += command_line_width(option) - 1;
        else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return REQUEST_HELP;
        else if (strcmp(argv[i], "--version") == 0 || strcmp(argv[i], "-V") == 0)
            return REQUEST_VERSION;
    }
    return REQUEST_NONE;
}

static void command_line_invalid(const char *what, const char *value) {
    fprintf(stderr, "Invalid %s \"%s\"\n", what, value);
}

void command_line_window(Settings *settings, int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        int option = command_line_option(argc, argv, i);
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (option == OPTION_SCALE) {
            int scale = settings_scale(value);
            if (scale < 0)
                command_line_invalid("scale", value);
            else
                settings->scale = scale;
        } else if (option == OPTION_FULLSCREEN) {
            settings->fullscreen = 1;
        } else if (option == OPTION_SIZE) {
            if (display_profile_parse(value, &settings->display) != 0)
                command_line_invalid("size", value);
        } else if (option == OPTION_STATUS) {
            int on = settings_switch(value);
            if (on < 0)
                command_line_invalid("status", value);
            else
                settings->status = on ? STATUS_ON : STATUS_OFF;
        }
        if (option != OPTION_BOOK)
            i += command_line_width(option) - 1;
    }
}
