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

/* Windows paths use either separator, so both count. */
const char *base_name(const char *path) {
    const char *name = path;
    const char *separator;

    while ((separator = strpbrk(name, "/\\")) != NULL)
        name = separator + 1;
    return name;
}
