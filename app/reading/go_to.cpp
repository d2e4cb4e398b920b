/* The go-to prompt's text read as a page of the book (go_to.h). */
#include <string.h>

#include "app/find/book_search.h"
#include "app/reading/go_to.h"

/* The number the digits spell, no more than limit. */
static Sint64 go_to_number(const char *digits, Sint64 limit) {
    Sint64 number = 0;
    for (const char *d = digits; *d >= '0' && *d <= '9'; d++)
        number = number > (limit - (*d - '0')) / 10 ? limit : number * 10 + (*d - '0');
    return number;
}

Sint32 go_to_page(const char *typed, const Sint32 *pages, Sint32 length) {
    Sint32 count = pages[0];
    if (strchr(typed, '%')) {
        Sint64 percent = go_to_number(typed, 100);
        if (percent >= 100)
            return count;
        return page_of_offset(pages, (Sint32)(length * percent / 100));
    }
    Sint32 page = (Sint32)go_to_number(typed, count);
    return page < 1 ? 1 : page;
}

int go_to_accepts(const char *typed, Uint32 c) {
    if (strchr(typed, '%'))
        return 0;
    if (c == '%')
        return typed[0] != '\0';
    return c >= '0' && c <= '9';
}
