/* The window icon loaded from its bytes and set (window_icon.h). */
#include <stdio.h>

#include "app/window/window_icon.h"

/* The icon with its colour key set, or null after reporting why. */
SDL_Surface *load_window_icon(void) {
    SDL_RWops *stream;
    SDL_Surface *icon;

    stream = SDL_RWFromConstMem(lectov_icon.bytes, LECTOV_ICON_SIZE);
    if (!stream) {
        fprintf(stderr, "Couldn't load RWop\n");
        return NULL;
    }
    icon = SDL_LoadBMP_RW(stream, 0);
    SDL_RWclose(stream);
    if (!icon) {
        fprintf(stderr, "Couldn't load BMP\n");
        return NULL;
    }
    /* On the icon's palette magenta maps to the background entry. */
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, SDL_MapRGB(icon->format, 255, 0, 255));
    return icon;
}

/* Without a mask SDL derives the transparent pixels from the colour key. The
 * window system keeps its own copy, so the surface can go at once. */
void set_window_icon(void) {
    SDL_Surface *icon = load_window_icon();

    if (!icon)
        return;
    SDL_WM_SetIcon(icon, NULL);
    SDL_FreeSurface(icon);
}
