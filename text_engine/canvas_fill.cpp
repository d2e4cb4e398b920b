/* The fill of a page clear: the first row of the clip rectangle written
 * pixel by pixel and copied to the rows below, instead of SDL_FillRect's loop
 * per row. It stands for SDL_FillRect with no rectangle;
 * tests/text_engine/cell_paths_test.cpp holds the two equal. */
#include <string.h>

#include "text_engine/canvas_fill.h"

int canvas_fill(SDL_Surface *surface, Uint32 pixel) {
    const int bytes = surface->format->BytesPerPixel;
    if (bytes < 2 || (surface->flags & SDL_HWSURFACE) || SDL_MUSTLOCK(surface))
        return -1;
    const SDL_Rect *clip = &surface->clip_rect;
    if (clip->w == 0 || clip->h == 0)
        return 0;
    /* The pixel's bytes as SDL stores them: the low 2 or 4 bytes of the value
     * in memory order, or for 3 bytes its low 3 in little-endian order. */
    Uint8 one[4];
    if (bytes == 2) {
        Uint16 v = (Uint16)pixel;
        memcpy(one, &v, 2);
    } else if (bytes == 3) {
        one[0] = (Uint8)pixel, one[1] = (Uint8)(pixel >> 8), one[2] = (Uint8)(pixel >> 16);
    } else {
        memcpy(one, &pixel, 4);
    }
    Uint8 *first = (Uint8 *)surface->pixels + clip->y * surface->pitch + clip->x * bytes;
    const size_t row = (size_t)clip->w * bytes;
    for (size_t i = 0; i < row; i += bytes)
        memcpy(first + i, one, bytes);
    for (int y = 1; y < clip->h; ++y)
        memcpy(first + y * surface->pitch, first, row);
    return 0;
}
