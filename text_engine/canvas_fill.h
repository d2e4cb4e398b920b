/* The canvas filled with one pixel value. */
#ifndef TEXT_ENGINE_CANVAS_FILL_H
#define TEXT_ENGINE_CANVAS_FILL_H

#include <SDL.h>

/* What SDL_FillRect(surface, NULL, pixel) writes: the pixel in every place of
 * the clip rectangle. 0 when filled; -1, with nothing written, for a surface
 * left to SDL_FillRect (under 2 bytes a pixel, hardware, to be locked). */
int canvas_fill(SDL_Surface *surface, Uint32 pixel);

#endif
