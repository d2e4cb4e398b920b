/*
 * Turns a display size into the text grid it holds, and size text into a checked profile. Both
 * parsers share one strict reader of "WxH" and differ only in their limits: one tests the
 * resulting grid, the other the window's sides. They build the profile in a local and copy it out
 * only once every test has passed.
 */
#include "text_engine/display_profile.h"

#include <errno.h>
#include <stdlib.h>

#include "text_engine/charactron.h"

DisplayProfile display_profile_default(void) {
    DisplayProfile profile = {DISPLAY_WIDTH, DISPLAY_HEIGHT, DISPLAY_DEPTH};
    return profile;
}

// Multiplies before dividing, and each division rounds down, so a partial cell is dropped: 241
// gives 361 canvas pixels and 45 columns.
int display_profile_columns(const DisplayProfile *profile) {
    return profile->width * 3 / 2 / CHARACTRON_CELL_W;
}

int display_profile_rows(const DisplayProfile *profile) {
    return profile->height * 3 / 2 / CHARACTRON_CELL_H;
}

// Demanding a digit first refuses the blanks and signs that strtol would skip or accept.
static int display_number(const char *text, char **rest, long *value) {
    if (*text < '0' || *text > '9')
        return -1;
    // strtol reports overflow through errno but never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    *value = strtol(text, rest, 10);
    // The cap keeps the later casts to int and the multiplication by 3 in range.
    return errno == 0 && *value <= 100000 ? 0 : -1;
}

static int display_size(const char *text, long *width, long *height) {
    char *rest;
    if (display_number(text, &rest, width) != 0 || (*rest != 'x' && *rest != 'X') ||
        display_number(rest + 1, &rest, height) != 0 || *rest != '\0')
        return -1;
    return 0;
}

int display_profile_parse_window(const char *text, DisplayProfile *profile) {
    long width, height;
    if (display_size(text, &width, &height) != 0 || width < DISPLAY_MIN_SIDE ||
        height < DISPLAY_MIN_SIDE || width > DISPLAY_MAX_WIDTH || height > DISPLAY_MAX_HEIGHT)
        return -1;
    DisplayProfile made = {(int)width, (int)height, DISPLAY_DEPTH};
    *profile = made;
    return 0;
}

/* The widest display whose canvas has at most DISPLAY_MAX_COLUMNS cells a line. */
DisplayProfile display_profile_fitted(int width, int height) {
    // With 8-pixel cells this is 1023 * 2 / 3 = 682; a width of 683 would make a 1024-pixel canvas
    // and a 128th column.
    int widest = (DISPLAY_MAX_COLUMNS * CHARACTRON_CELL_W + CHARACTRON_CELL_W - 1) * 2 / 3;
    DisplayProfile made = {width, height, DISPLAY_DEPTH};
    if (made.width > widest)
        made.width = widest;
    if (made.width < DISPLAY_MIN_SIDE)
        made.width = DISPLAY_MIN_SIDE;
    if (made.height < DISPLAY_MIN_SIDE)
        made.height = DISPLAY_MIN_SIDE;
    if (made.height > DISPLAY_MAX_HEIGHT)
        made.height = DISPLAY_MAX_HEIGHT;
    return made;
}

int display_profile_parse(const char *text, DisplayProfile *profile) {
    long width, height;
    if (display_size(text, &width, &height) != 0)
        return -1;
    DisplayProfile made = {(int)width, (int)height, DISPLAY_DEPTH};
    int columns = display_profile_columns(&made);
    if (columns < DISPLAY_MIN_COLUMNS || columns > DISPLAY_MAX_COLUMNS ||
        display_profile_rows(&made) < 1 || height > DISPLAY_MAX_HEIGHT)
        return -1;
    *profile = made;
    return 0;
}

SDL_Surface *display_profile_surface(const DisplayProfile *profile) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, profile->width, profile->height, profile->depth,
                                DISPLAY_RMASK, DISPLAY_GMASK, DISPLAY_BMASK, 0);
}
