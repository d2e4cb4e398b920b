/* The natural order of the library's names. */
#include "app/library/library.h"

#include <string.h>

#include "app/window/caption.h"
#include "app/find/find_keys.h"

/* Well-formed UTF-8 only, as the caption takes it, so that a name that is
 * not UTF-8 still sorts the same way every time and its stray bytes can be
 * shown for what they are. */
Uint32 library_next_char(const char **at) {
    const Uint8 *bytes = (const Uint8 *)*at;
    if (bytes[0] == '\0')
        return 0;
    size_t size = caption_character(bytes);
    if (size == 0) {
        *at += 1;
        return LIBRARY_STRAY + bytes[0];
    }
    Uint32 code = size == 1 ? bytes[0] : bytes[0] & (0x7Fu >> size);
    for (size_t i = 1; i < size; i++)
        code = code << 6 | (bytes[i] & 0x3F);
    *at += size;
    return code;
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

static Uint32 library_ascii_fold(Uint32 c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

/* Simple case folding, find's keys of its exact table; ASCII by hand, as
 * the table has it but for white space, so that the order's hot path for
 * ASCII is this same function. */
Uint32 library_fold(Uint32 c) {
    if (c < 0x80)
        return library_ascii_fold(c);
    if (c >= LIBRARY_STRAY)
        return c;
    Uint32 key = find_key(c, FIND_EXACT);
    return key == FIND_KEY_NONE ? c : key;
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
