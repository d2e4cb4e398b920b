#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "app/lectov_app.h"

/* Only the fields converted before the scan stopped change, so a colour value
 * shared by several options keeps the rest of the previous colour. */
int parse_color(const char *text, SDL_Color *color) {
    if (sscanf(text, "%02hhx%02hhx%02hhx\n", &color->r, &color->g, &color->b) != 3)
        return -1;
    color->unused = 0;
    return 0;
}

/* Only '/' separates directories here: a backslash is a character of the
 * name like any other. */
const char *base_name(const char *path) {
    const char *name = path;
    const char *separator;

    while ((separator = strchr(name, '/')) != NULL)
        name = separator + 1;
    return name;
}

/* Exactly six hexadecimal digits; parse_color alone takes more. */
int color_value_valid(const char *text) {
    size_t i;
    for (i = 0; i < 6; i++)
        if (!isxdigit((unsigned char)text[i]))
            return 0;
    return text[i] == '\0';
}
