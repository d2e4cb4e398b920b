/* Warnings of the scanner, written at once or gathered while held. */
#include "text_engine/utf8_warnings.h"

#include <cstdio>
#include <cstring>

/* Room for a few hundred lines: a page full of such characters is a few
 * writes, and a line never waits long behind the page being laid out. */
#define UTF8_WARNINGS_BUFFER 16384

static int utf8_warnings_held;
static size_t utf8_warnings_used;
static char utf8_warnings_buffer[UTF8_WARNINGS_BUFFER];

/* The last line formatted: such characters come in runs of few values. */
static Uint32 utf8_warning_value;
static char utf8_warning_line[32];
static size_t utf8_warning_size;

static void utf8_warnings_flush(void) {
    if (utf8_warnings_used > 0)
        fwrite(utf8_warnings_buffer, 1, utf8_warnings_used, stderr);
    utf8_warnings_used = 0;
}

void utf8_warnings_hold(void) {
    utf8_warnings_held++;
}

void utf8_warnings_release(void) {
    if (utf8_warnings_held > 0 && --utf8_warnings_held == 0)
        utf8_warnings_flush();
}

void utf8_warn(Uint32 value) {
    if (!utf8_warnings_held) {
        fprintf(stderr, "WARNING octet=%d\n", (int)value);
        return;
    }
    if (value != utf8_warning_value || utf8_warning_size == 0) {
        int size =
            snprintf(utf8_warning_line, sizeof utf8_warning_line, "WARNING octet=%d\n", (int)value);
        utf8_warning_size = size > 0 ? (size_t)size : 0;
        utf8_warning_value = value;
    }
    if (utf8_warnings_used + utf8_warning_size > sizeof utf8_warnings_buffer)
        utf8_warnings_flush();
    memcpy(utf8_warnings_buffer + utf8_warnings_used, utf8_warning_line, utf8_warning_size);
    utf8_warnings_used += utf8_warning_size;
}
