/* The natural order of the library's names. */
#include <string.h>

#include "app/library.h"

/* Well-formed UTF-8 only, so that a name that is not UTF-8 still sorts the
 * same way every time and its stray bytes can be shown for what they are. */
Uint32 library_next_char(const char **at) {
    const Uint8 *bytes = (const Uint8 *)*at;
    Uint8 lead = bytes[0];
    size_t size;
    Uint32 code, low;

    if (lead < 0x80) {
        *at += lead ? 1 : 0;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
        low = 0x10000;
    } else {
        *at += 1;
        return LIBRARY_STRAY + lead;
    }
    for (size_t i = 1; i < size; i++) {
        if ((bytes[i] & 0xC0) != 0x80) {
            *at += 1;
            return LIBRARY_STRAY + lead;
        }
        code = code << 6 | (bytes[i] & 0x3F);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        *at += 1;
        return LIBRARY_STRAY + lead;
    }
    *at += size;
    return code;
}

Uint32 library_fold(Uint32 c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

static int library_digit(char c) {
    return c >= '0' && c <= '9';
}

/* Two runs of digits by value, of any length: past their leading zeros the
 * longer run is the larger number, and runs of one length compare as text. */
static int library_numbers(const char **a, const char **b) {
    const char *x = *a, *y = *b;
    while (*x == '0')
        x++;
    while (*y == '0')
        y++;
    const char *x_end = x, *y_end = y;
    while (library_digit(*x_end))
        x_end++;
    while (library_digit(*y_end))
        y_end++;
    *a = x_end;
    *b = y_end;
    if (x_end - x != y_end - y)
        return x_end - x < y_end - y ? -1 : 1;
    int order = memcmp(x, y, (size_t)(x_end - x));
    return order < 0 ? -1 : order > 0;
}

static Uint32 library_ascii_fold(Uint8 c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

static int library_folded_order(const char *a, const char *b) {
    while (*a && *b) {
        /* Most names are mostly ASCII: a pair of ASCII bytes other than
         * digits needs no decoding. */
        Uint8 p = (Uint8)*a, q = (Uint8)*b;
        if ((p | q) < 0x80 && !(library_digit(*a) && library_digit(*b))) {
            Uint32 x = library_ascii_fold(p), y = library_ascii_fold(q);
            if (x != y)
                return x < y ? -1 : 1;
            a++;
            b++;
            continue;
        }
        if (library_digit(*a) && library_digit(*b)) {
            int order = library_numbers(&a, &b);
            if (order)
                return order;
            continue;
        }
        Uint32 x = library_fold(library_next_char(&a));
        Uint32 y = library_fold(library_next_char(&b));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return (*a != '\0') - (*b != '\0');
}

int library_compare(const char *a, const char *b) {
    int order = library_folded_order(a, b);
    if (order)
        return order;
    order = strcmp(a, b);
    return order < 0 ? -1 : order > 0;
}
