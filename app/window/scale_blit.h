/* A frame copied up onto a larger surface, each of its pixels an n x n
 * block, for a window or a screen larger than the frame. */
#ifndef APP_SCALE_BLIT_H
#define APP_SCALE_BLIT_H

#include <SDL.h>

/* The plain way: one SDL_FillRect of an n x n block per pixel of src, in
 * its colour mapped into dst's format, at (x, y) + n times its place;
 * clipped as SDL clips a fill. */
void scale_blit_reference(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n);

/* The same pixels as scale_blit_reference. */
void scale_blit(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n);

#endif
