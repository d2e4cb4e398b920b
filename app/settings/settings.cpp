/* The configuration file, read line by line through the table of settings. */
#include "app/settings/settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/os.h"
#include "text_engine/utf8_lead.h"

// settings_line accepts at most 511 bytes, so that a line and its NUL fit buffers of this size.
#define SETTINGS_LINE 512
#define SETTINGS_NAME "lectov.conf"

void settings_default(Settings *settings) {
    // Clearing comes first, since done later it would wipe the bindings. The fields not named
    // below keep this zero: chapters null, encoding empty, font_size 0 and the *_set flags off.
    memset(settings, 0, sizeof *settings);
    bindings_default(&settings->bindings);
    settings->ink.r = settings->ink.g = settings->ink.b = 0;
    settings->paper.r = settings->paper.g = settings->paper.b = 255;
    settings->scale = 1;
    settings->display = display_profile_default();
    settings->status = STATUS_AUTO;
}

// The match is exact, so "On" gives -1. As -1 counts as true in C, a caller has to test for it
// before storing the result as a switch.
int settings_switch(const char *text) {
    if (strcmp(text, "on") == 0)
        return 1;
    if (strcmp(text, "off") == 0)
        return 0;
    return -1;
}

/* The setting named name with value, the rest of the line, blanks folded:
 * one word, unless the row's value is of several ("bind KEY ACTION"). */
static int settings_apply(Settings *settings, const char *name, char *value, char *why,
                          size_t size) {
    const SettingRow *row = setting_named(name);
    // A space in the row's value lets several words through: "KEY ACTION" has one, "RRGGBB" has
    // none, so "ink 00 00" is refused. With no row this is 0, and the null row is not followed.
    int words = row && row->value && strchr(row->value, ' ');
    if (!words && (strchr(value, ' ') || value[0] == '\0')) {
        snprintf(why, size, "%s takes one value", name);
        return -1;
    }
    if (!row) {
        snprintf(why, size, "no setting is named \"%s\"", name);
        return -1;
    }
    return row->read(settings, row, NULL, value, why, size);
}

/* Blanks (spaces, tabs, a CR before the line feed) folded to one space and
 * trimmed at both ends. */
static void settings_fold(const char *line, char *out, size_t size) {
    size_t used = 0;
    // Starting as if after a blank drops the leading ones: "\tscale  2 \r" becomes "scale 2".
    int blank = 1;
    for (const char *c = line; *c && used + 1 < size; c++) {
        int is_blank = *c == ' ' || *c == '\t' || *c == '\r';
        if (is_blank && !blank)
            out[used++] = ' ';
        else if (!is_blank)
            out[used++] = *c;
        blank = is_blank;
    }
    // A run of blanks left one space at most, so one step back is enough.
    if (used > 0 && out[used - 1] == ' ')
        used--;
    out[used] = '\0';
}

static int settings_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/* The line after its first word, as written but for the blanks at its ends. */
static void settings_rest(const char *line, char *out, size_t size) {
    while (settings_blank(*line))
        line++;
    while (*line && !settings_blank(*line))
        line++;
    while (settings_blank(*line))
        line++;
    size_t length = strlen(line);
    // The end is found by length because line is not ours to write to. A line of one word leaves
    // length 0 and out empty.
    while (length > 0 && settings_blank(line[length - 1]))
        length--;
    snprintf(out, size, "%.*s", (int)length, line);
}

int settings_line(Settings *settings, const char *line, char *why, size_t size) {
    char text[SETTINGS_LINE], rest[SETTINGS_LINE];
    // Tested before folding, which would cut a longer line without a word. Folding never lengthens
    // a line, so past this test nothing is lost.
    if (strlen(line) >= sizeof text) {
        snprintf(why, size, "the line is too long");
        return -1;
    }
    settings_fold(line, text, sizeof text);
    if (text[0] == '\0' || text[0] == '#')
        return 0;
    // Splits text in place: "scale 2" becomes "scale" and "2". With no second word, value points
    // at text's closing NUL, an empty string and not null.
    char *value = strchr(text, ' ');
    if (value)
        *value++ = '\0';
    else
        value = text + strlen(text);
    const SettingRow *row = setting_named(text);
    // The rest is taken again from line, because text has lost its blanks: "chapter ^Part  [0-9]+"
    // must keep both spaces. An empty value goes on to settings_apply, which refuses it. Either
    // way the reader is handed a buffer on this function's stack, so it has to copy what it keeps.
    if (row && row->scope == SETTING_FILE_LINE && value[0]) {
        settings_rest(line, rest, sizeof rest);
        return row->read(settings, row, NULL, rest, why, size);
    }
    return settings_apply(settings, text, value, why, size);
}

void settings_escape(const char *text, char *out, size_t size) {
    const Uint8 *at = (const Uint8 *)text;
    size_t used = 0;
    char piece[16];
    while (*at && size > 0) {
        Uint32 c = 0;
        size_t length = utf8_well_formed(at, &c);
        if (length == 0)
            snprintf(piece, sizeof piece, "\\x%02x", at[0]);
        else if (c < 0x20 || c == 0x7F)
            snprintf(piece, sizeof piece, "\\x%02x", (unsigned)c);
        else if ((c >= 0x80 && c < 0xA0) || c == 0xFEFF)
            snprintf(piece, sizeof piece, "\\u%04x", (unsigned)c);
        else
            snprintf(piece, sizeof piece, "%.*s", (int)length, (const char *)at);
        size_t piece_size = strlen(piece);
        // A piece goes in whole or not at all, with a byte left for the NUL: at size 8, after
        // "abcd", the four characters of "\x1b" no longer fit and the text ends at "abcd".
        if (used + piece_size >= size)
            break;
        memcpy(out + used, piece, piece_size);
        used += piece_size;
        // A malformed byte is passed alone, so that a good character right after it is still read
        // as one.
        at += length ? length : 1;
    }
    if (size > 0)
        out[used] = '\0';
}

/* One message of the file: on standard error, and counted, the first kept
 * for the status line. */
static void settings_tell(SettingsTold *told, const char *message) {
    char shown[SETTINGS_TOLD];
    // Escaped once for both uses, so control characters from the file reach neither the terminal
    // nor the status line.
    settings_escape(message, shown, sizeof shown);
    fprintf(stderr, "%s\n", shown);
    if (!told)
        return;
    if (told->count++ == 0)
        snprintf(told->first, sizeof told->first, "%s", shown);
}

/* A comment is one however long it is. */
static int settings_comment(const char *line, size_t length) {
    // Bounded by length, since the line is a slice of the whole text with no NUL of its own.
    size_t i = 0;
    while (i < length && (line[i] == ' ' || line[i] == '\t'))
        i++;
    return i < length && line[i] == '#';
}

void settings_text(Settings *settings, const char *text, size_t size, const char *name,
                   SettingsTold *told) {
    char line[SETTINGS_LINE + 1];
    char why[SETTINGS_LINE + 64];
    char message[SETTINGS_TOLD];
    size_t at = 0;
    /* A byte-order mark that an editor put before the first line. */
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        at = 3;
    // Blank lines and comments are counted too, so number is the line an editor shows.
    for (int number = 1; at < size; number++) {
        const char *end = (const char *)memchr(text + at, '\n', size - at);
        size_t length = end ? (size_t)(end - (text + at)) : size - at;
        // Looked for before the line is handled as a C string, where a NUL would hide whatever
        // follows it.
        const char *nul = (const char *)memchr(text + at, '\0', length);
        message[0] = '\0';
        if (nul) {
            snprintf(message, sizeof message, "%s:%d: the line holds a NUL byte", name, number);
        } else if (length > SETTINGS_LINE) {
            if (!settings_comment(text + at, length))
                snprintf(message, sizeof message, "%s:%d: the line is too long", name, number);
        } else {
            memcpy(line, text + at, length);
            line[length] = '\0';
            if (settings_line(settings, line, why, sizeof why) != 0)
                snprintf(message, sizeof message, "%s:%d: %s", name, number, why);
        }
        if (message[0])
            settings_tell(told, message);
        // Steps over the line feed as well. A last line without one takes at to size + 1, which
        // also ends the loop: "a\nb" goes 0, 2, 4.
        at += length + 1;
    }
}

void settings_read(Settings *settings, SettingsTold *told) {
    char path[OS_PATH_MAX];
    char message[SETTINGS_TOLD];
    char *bytes;
    size_t size;

    // Cleared before the first return, so that count is 0 for the caller even when there is no
    // file.
    if (told)
        memset(told, 0, sizeof *told);
    if (os_config_file(SETTINGS_NAME, path, sizeof path) != 0)
        return;
    if (os_read_file(path, SETTINGS_FILE_MAX, &bytes, &size) != 0) {
        // An empty message means nothing to tell, which is how a file that does not exist (ENOENT)
        // passes in silence.
        message[0] = '\0';
        if (errno == EFBIG)
            snprintf(message, sizeof message, "%s: larger than %d bytes; not read", SETTINGS_NAME,
                     SETTINGS_FILE_MAX);
        else if (errno == EINVAL)
            snprintf(message, sizeof message, "%s: not a regular file; not read", SETTINGS_NAME);
        else if (errno != ENOENT)
            snprintf(message, sizeof message, "%s: %s", SETTINGS_NAME, strerror(errno));
        if (message[0])
            settings_tell(told, message);
        return;
    }
    settings_text(settings, bytes, size, SETTINGS_NAME, told);
    // settings_text copies each line out before it is read, so no reader was given a pointer into
    // bytes.
    free(bytes);
}
