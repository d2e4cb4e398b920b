/* Warnings of the scanner, written at once or gathered while held. */
#include "text_engine/utf8_warnings.h"

#include <cstdio>
#include <cstring>

/* Room for a few hundred lines (UTF8_WARNINGS_BUFFER): a page full of such
 * characters is a few writes, and a line never waits long behind the page
 * being laid out. */
static int utf8_warnings_held;
static int utf8_warnings_silent;
size_t utf8_warnings_used;
Uint64 utf8_warnings_flushed; /* bytes written out before the buffer's first */
char utf8_warnings_buffer[UTF8_WARNINGS_BUFFER];
int utf8_warnings_open; /* held and not silenced */

static void utf8_warnings_opened(void) {
    utf8_warnings_open = utf8_warnings_held > 0 && utf8_warnings_silent == 0;
}

static void utf8_warnings_flush(void) {
    if (utf8_warnings_used > 0)
        fwrite(utf8_warnings_buffer, 1, utf8_warnings_used, stderr);
    utf8_warnings_flushed += utf8_warnings_used;
    utf8_warnings_used = 0;
}

void utf8_warnings_release(void) {
    if (utf8_warnings_held > 0 && --utf8_warnings_held == 0)
        utf8_warnings_flush();
    utf8_warnings_opened();
}

Uint64 utf8_warning_fours[10000];
Uint32 utf8_warning_heads[1000];

/* Kept out of line, so that each hold needs no frame of its own. */
static __attribute__((noinline)) void utf8_warning_tables_make(void) {
    /* Digit by digit, first byte lowest: "0000\n" and on. */
    Uint32 next = 0;
    for (Uint64 a = 0; a < 10; a++)
        for (Uint64 b = 0; b < 10; b++)
            for (Uint64 c = 0; c < 10; c++) {
                const Uint64 front = 0x0A30303030ull + (a | b << 8 | c << 16);
                for (Uint64 d = 0; d < 10; d++)
                    utf8_warning_fours[next++] = front + (d << 24);
            }
    for (Uint32 n = 1; n < 1000; n++) {
        Uint32 count = n >= 100 ? 3 : n >= 10 ? 2 : 1;
        utf8_warning_heads[n] = (Uint32)utf8_warning_fours[n] >> 8 * (4 - count) |
                                (UTF8_WARNING_PREFIX_SIZE + count) << 24;
    }
}

void utf8_warnings_hold(void) {
    if (utf8_warning_fours[0] == 0)
        utf8_warning_tables_make();
    utf8_warnings_held++;
    utf8_warnings_opened();
}

/* The digits of a value below 10,000,000 and the newline after them, first
 * byte lowest, and their count: the digits above the last four and then
 * those four, or below 10,000 the four with their leading zeros shifted out
 * (a zero keeps its last digit). */
static inline Uint64 utf8_warning_digits(Uint32 value, Uint32 *size) {
    Uint32 high = value / 10000;
    Uint64 low = utf8_warning_fours[value - high * 10000];
    if (high == 0) {
        Uint32 zeros = (Uint32)__builtin_ctzll((low - 0x30303030u) | 1u << 24) / 8;
        *size = 4 - zeros + 1;
        return low >> 8 * zeros;
    }
    Uint32 head = utf8_warning_heads[high], count = (head >> 24) - UTF8_WARNING_PREFIX_SIZE;
    *size = count + 5;
    return (head & 0xFFFFFF) | low << 8 * count;
}

/* utf8_warn for a value with no room left, or not held, or silenced: kept
 * out of line, so that the common way needs no frame of its own. */
static __attribute__((noinline)) void utf8_warn_slowly(Uint32 value) {
    if (utf8_warnings_silent)
        return;
    if (!utf8_warnings_held || value > 9999999) {
        utf8_warnings_flush();
        fprintf(stderr, "WARNING octet=%d\n", (int)value);
        return;
    }
    utf8_warnings_flush();
    utf8_warn(value);
}

void utf8_warnings_silence(void) {
    utf8_warnings_silent++;
    utf8_warnings_opened();
}

void utf8_warnings_unsilence(void) {
    if (utf8_warnings_silent > 0)
        utf8_warnings_silent--;
    utf8_warnings_opened();
}

/* The line that "WARNING octet=%d\n" makes of the value. */
void utf8_warn(Uint32 value) {
    if (utf8_warnings_silent || !utf8_warnings_held || value > 9999999 ||
        utf8_warnings_used + UTF8_WARNING_LONGEST > sizeof utf8_warnings_buffer) {
        utf8_warn_slowly(value);
        return;
    }
    char *line = utf8_warnings_buffer + utf8_warnings_used;
    Uint32 size;
    Uint64 digits = SDL_SwapLE64(utf8_warning_digits(value, &size));
    memcpy(line, UTF8_WARNING_PREFIX, sizeof UTF8_WARNING_PREFIX);
    memcpy(line + UTF8_WARNING_PREFIX_SIZE, &digits, sizeof digits);
    utf8_warnings_used += UTF8_WARNING_PREFIX_SIZE + size;
}

void utf8_warn_each(const Uint32 *values, int count) {
    char *line = utf8_warnings_room(count);
    if (line == NULL) {
        for (int i = 0; i < count; i++)
            utf8_warn(values[i]);
        return;
    }
    for (int i = 0; i < count; i++)
        line = utf8_warning_line(line, values[i]);
    utf8_warnings_wrote(line);
}

int utf8_warnings_repeat(Uint64 from, Uint64 to) {
    if (!utf8_warnings_held || from < utf8_warnings_flushed || to < from ||
        to > utf8_warnings_mark())
        return -1;
    size_t size = (size_t)(to - from);
    if (utf8_warnings_used + size > sizeof utf8_warnings_buffer) {
        if (size > sizeof utf8_warnings_buffer / 2)
            return -1;
        /* Out with what is there, the repeated lines first moved to the front. */
        size_t at = (size_t)(from - utf8_warnings_flushed);
        fwrite(utf8_warnings_buffer, 1, utf8_warnings_used, stderr);
        utf8_warnings_flushed += utf8_warnings_used;
        memmove(utf8_warnings_buffer, utf8_warnings_buffer + at, size);
        utf8_warnings_used = size;
        return 0;
    }
    memcpy(utf8_warnings_buffer + utf8_warnings_used,
           utf8_warnings_buffer + (from - utf8_warnings_flushed), size);
    utf8_warnings_used += size;
    return 0;
}
