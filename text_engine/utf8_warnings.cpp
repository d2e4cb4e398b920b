/* Warnings of the scanner, written at once or gathered while held. */
#include "text_engine/utf8_warnings.h"

#include <cstdio>
#include <cstring>

/* Room for a few hundred lines: a page full of such characters is a few
 * writes, and a line never waits long behind the page being laid out. */
#define UTF8_WARNINGS_BUFFER 16384

static int utf8_warnings_held;
static int utf8_warnings_silent;
static size_t utf8_warnings_used;
static Uint64 utf8_warnings_flushed; /* bytes written out before the buffer's first */
static char utf8_warnings_buffer[UTF8_WARNINGS_BUFFER];

/* The 14 bytes before the digits, padded to 16 so that they are copied in one
 * store; the digits are copied over the padding. */
#define UTF8_WARNING_PREFIX_SIZE 14
static const char UTF8_WARNING_PREFIX[16] = "WARNING octet=";

/* Room for the longest line as it is copied: the prefix and 8 bytes. */
#define UTF8_WARNING_LONGEST (UTF8_WARNING_PREFIX_SIZE + 8 + 2)

static void utf8_warnings_flush(void) {
    if (utf8_warnings_used > 0)
        fwrite(utf8_warnings_buffer, 1, utf8_warnings_used, stderr);
    utf8_warnings_flushed += utf8_warnings_used;
    utf8_warnings_used = 0;
}

void utf8_warnings_hold(void) {
    utf8_warnings_held++;
}

void utf8_warnings_release(void) {
    if (utf8_warnings_held > 0 && --utf8_warnings_held == 0)
        utf8_warnings_flush();
}

/* The digits and newline of recent values, direct-mapped by the low bits:
 * such characters come in runs of few values. Values the scanner decodes
 * are at most 0x1FFFFF, 7 digits. */
#define UTF8_WARNING_CACHE 64

typedef struct Utf8WarningDigits {
    Uint32 value;
    Uint32 size;  /* digits and the newline */
    char text[8]; /* digits, newline */
} Utf8WarningDigits;

static Utf8WarningDigits utf8_warning_cache[UTF8_WARNING_CACHE];

/* "00" to "99": the digits of a value are written two at a time. */
static const char UTF8_DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324"
                                       "25262728293031323334353637383940414243444546474849"
                                       "50515253545556575859606162636465666768697071727374"
                                       "75767778798081828384858687888990919293949596979899";

static const Utf8WarningDigits *utf8_warning_digits(Uint32 value) {
    Utf8WarningDigits *entry = &utf8_warning_cache[value % UTF8_WARNING_CACHE];
    if (entry->size != 0 && entry->value == value)
        return entry;
    /* The digits up to the middle of a buffer, the newline last, all copied
     * out as 8 bytes. */
    char text[24] = {0};
    int at = 15;
    text[at] = '\n';
    Uint32 rest = value;
    while (rest >= 100) {
        Uint32 pair = rest % 100;
        rest /= 100;
        at -= 2;
        memcpy(text + at, UTF8_DIGIT_PAIRS + 2 * pair, 2);
    }
    if (rest >= 10) {
        at -= 2;
        memcpy(text + at, UTF8_DIGIT_PAIRS + 2 * rest, 2);
    } else {
        text[--at] = (char)('0' + rest);
    }
    entry->value = value;
    entry->size = (Uint32)(16 - at);
    memcpy(entry->text, text + at, sizeof entry->text);
    return entry;
}

/* utf8_warn for a value whose digits are not cached, or with no room left,
 * or not held. */
static void utf8_warn_slowly(Uint32 value) {
    if (!utf8_warnings_held || value > 9999999) {
        utf8_warnings_flush();
        fprintf(stderr, "WARNING octet=%d\n", (int)value);
        return;
    }
    if (utf8_warnings_used + UTF8_WARNING_LONGEST > sizeof utf8_warnings_buffer)
        utf8_warnings_flush();
    utf8_warning_digits(value);
    utf8_warn(value);
}

void utf8_warnings_silence(void) {
    utf8_warnings_silent++;
}

void utf8_warnings_unsilence(void) {
    if (utf8_warnings_silent > 0)
        utf8_warnings_silent--;
}

/* The line that "WARNING octet=%d\n" makes of the value. */
void utf8_warn(Uint32 value) {
    if (utf8_warnings_silent)
        return;
    const Utf8WarningDigits *digits = &utf8_warning_cache[value % UTF8_WARNING_CACHE];
    if (!utf8_warnings_held || digits->value != value || digits->size == 0 ||
        utf8_warnings_used + UTF8_WARNING_LONGEST > sizeof utf8_warnings_buffer) {
        utf8_warn_slowly(value);
        return;
    }
    char *line = utf8_warnings_buffer + utf8_warnings_used;
    memcpy(line, UTF8_WARNING_PREFIX, sizeof UTF8_WARNING_PREFIX);
    memcpy(line + UTF8_WARNING_PREFIX_SIZE, digits->text, sizeof digits->text);
    utf8_warnings_used += UTF8_WARNING_PREFIX_SIZE + digits->size;
}

Uint64 utf8_warnings_mark(void) {
    return utf8_warnings_flushed + utf8_warnings_used;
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
