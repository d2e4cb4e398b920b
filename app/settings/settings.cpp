#include "app/settings/settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/settings/command_line.h"
#include "platform/os.h"

#define SETTINGS_LINE 512
#define SETTINGS_NAME "lectov.conf"

void settings_default(Settings *settings) {
    memset(settings, 0, sizeof *settings);
    bindings_default(&settings->bindings);
    settings->ink.r = settings->ink.g = settings->ink.b = 0;
    settings->paper.r = settings->paper.g = settings->paper.b = 255;
    settings->scale = 1;
    settings->display = display_profile_default();
    settings->status = STATUS_AUTO;
}

int settings_switch(const char *text) {
    if (strcmp(text, "on") == 0)
        return 1;
    if (strcmp(text, "off") == 0)
        return 0;
    return -1;
}

int settings_scale(const char *text) {
    if (text[0] < '1' || text[0] > '9' || text[1] != '\0')
        return -1;
    int scale = text[0] - '0';
    return scale <= SETTINGS_SCALE_MAX ? scale : -1;
}

static int settings_why(char *why, size_t size, const char *text) {
    snprintf(why, size, "%s", text);
    return -1;
}

/* text with the value quoted after its first word: "no key is named \"x\"" */
static int settings_why_value(char *why, size_t size, const char *text, const char *value) {
    snprintf(why, size, text, value);
    return -1;
}

static int settings_bind(Settings *settings, char *value, char *why, size_t size) {
    char *action_name = strrchr(value, ' ');
    if (!action_name)
        return settings_why(why, size, "bind takes a key and an action");
    *action_name++ = '\0';
    char *key = value;
    size_t length = strlen(key);
    while (length > 0 && key[length - 1] == ' ')
        key[--length] = '\0';
    int action = action_named(action_name);
    if (action == ACTION_NONE)
        return settings_why_value(why, size, "no action is named \"%s\"", action_name);
    Binding row;
    memset(&row, 0, sizeof row);
    if (binding_parse_input(key, &row) != 0)
        return settings_why_value(why, size, "no key is named \"%s\"", key);
    row.screen = (Sint8)action_info(action)->screen;
    row.action = (Uint8)action;
    if (bindings_set(&settings->bindings, row) != 0)
        return settings_why(why, size, "too many keys are bound");
    return 0;
}

static int settings_color(SDL_Color *color, int *set, const char *value, char *why, size_t size) {
    if (!color_value_valid(value) || parse_color(value, color) != 0)
        return settings_why_value(why, size, "\"%s\" is not six hexadecimal digits", value);
    *set = 1;
    return 0;
}

static int settings_on_off(int *field, const char *name, const char *value, char *why,
                           size_t size) {
    int on = settings_switch(value);
    if (on < 0)
        return settings_why_value(why, size, "%s takes on or off", name);
    *field = on;
    return 0;
}

/* The setting named name with value, the rest of the line, blanks folded. */
static int settings_apply(Settings *settings, const char *name, char *value, char *why,
                          size_t size) {
    if (strcmp(name, "bind") == 0)
        return settings_bind(settings, value, why, size);
    if (strchr(value, ' ') || value[0] == '\0')
        return settings_why_value(why, size, "%s takes one value", name);
    if (strcmp(name, "ink") == 0)
        return settings_color(&settings->ink, &settings->ink_set, value, why, size);
    if (strcmp(name, "paper") == 0)
        return settings_color(&settings->paper, &settings->paper_set, value, why, size);
    if (strcmp(name, "reflow") == 0)
        return settings_on_off(&settings->reflow, name, value, why, size);
    if (strcmp(name, "fullscreen") == 0)
        return settings_on_off(&settings->fullscreen, name, value, why, size);
    if (strcmp(name, "status") == 0) {
        int on = settings_switch(value);
        if (on < 0)
            return settings_why_value(why, size, "%s takes on or off", name);
        settings->status = on ? STATUS_ON : STATUS_OFF;
        return 0;
    }
    if (strcmp(name, "scale") == 0) {
        int scale = settings_scale(value);
        if (scale < 0)
            return settings_why(why, size, "scale takes a whole number from 1 to 8");
        settings->scale = scale;
        return 0;
    }
    if (strcmp(name, "size") == 0) {
        if (display_profile_parse(value, &settings->display) != 0)
            return settings_why_value(why, size, "\"%s\" is not a size WxH that the grid fits",
                                      value);
        return 0;
    }
    if (strcmp(name, "encoding") == 0) {
        if (strlen(value) >= sizeof settings->encoding)
            return settings_why(why, size, "the encoding's name is too long");
        snprintf(settings->encoding, sizeof settings->encoding, "%s",
                 strcmp(value, "auto") == 0 ? "" : value);
        return 0;
    }
    return settings_why_value(why, size, "no setting is named \"%s\"", name);
}

/* Blanks (spaces, tabs, a CR before the line feed) folded to one space and
 * trimmed at both ends. */
static void settings_fold(const char *line, char *out, size_t size) {
    size_t used = 0;
    int blank = 1;
    for (const char *c = line; *c && used + 1 < size; c++) {
        int is_blank = *c == ' ' || *c == '\t' || *c == '\r';
        if (is_blank && !blank)
            out[used++] = ' ';
        else if (!is_blank)
            out[used++] = *c;
        blank = is_blank;
    }
    if (used > 0 && out[used - 1] == ' ')
        used--;
    out[used] = '\0';
}

int settings_line(Settings *settings, const char *line, char *why, size_t size) {
    char text[SETTINGS_LINE];
    if (strlen(line) >= sizeof text)
        return settings_why(why, size, "the line is too long");
    settings_fold(line, text, sizeof text);
    if (text[0] == '\0' || text[0] == '#')
        return 0;
    char *value = strchr(text, ' ');
    if (value)
        *value++ = '\0';
    else
        value = text + strlen(text);
    return settings_apply(settings, text, value, why, size);
}

void settings_text(Settings *settings, const char *text, size_t size, const char *name) {
    char line[SETTINGS_LINE + 1];
    char why[SETTINGS_LINE + 64];
    size_t at = 0;
    for (int number = 1; at < size; number++) {
        const char *end = (const char *)memchr(text + at, '\n', size - at);
        size_t length = end ? (size_t)(end - (text + at)) : size - at;
        const char *nul = (const char *)memchr(text + at, '\0', length);
        if (nul) {
            fprintf(stderr, "%s:%d: the line holds a NUL byte\n", name, number);
        } else if (length > SETTINGS_LINE) {
            fprintf(stderr, "%s:%d: the line is too long\n", name, number);
        } else {
            memcpy(line, text + at, length);
            line[length] = '\0';
            if (settings_line(settings, line, why, sizeof why) != 0)
                fprintf(stderr, "%s:%d: %s\n", name, number, why);
        }
        at += length + 1;
    }
}

void settings_read(Settings *settings) {
    char path[OS_PATH_MAX];
    char *bytes;
    size_t size;

    if (os_config_file(SETTINGS_NAME, path, sizeof path) != 0)
        return;
    if (os_read_file(path, SETTINGS_FILE_MAX, &bytes, &size) != 0) {
        if (errno == EFBIG)
            fprintf(stderr, "%s: larger than %d bytes; not read\n", SETTINGS_NAME,
                    SETTINGS_FILE_MAX);
        else if (errno == EINVAL)
            fprintf(stderr, "%s: not a regular file; not read\n", SETTINGS_NAME);
        else if (errno != ENOENT)
            fprintf(stderr, "%s: %s\n", SETTINGS_NAME, strerror(errno));
        return;
    }
    settings_text(settings, bytes, size, SETTINGS_NAME);
    free(bytes);
}
