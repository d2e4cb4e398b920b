/* The engine's own record, for the files of text_engine/ (and the engine's
 * tests) alone: everything outside the engine holds a Charactron by pointer
 * and reaches it through text_engine/charactron.h, so that the fields can
 * change with the engine. */
#ifndef CHARACTRON_RECORD_H
#define CHARACTRON_RECORD_H

#include <SDL.h>

#include "text_engine/charactron.h"

/* Measuring mode: with CHARACTRON_DRAW clear, every grid operation moves the
 * cursor and counts cells as when drawing, but touches no pixel. */
#define CHARACTRON_DRAW 0x80000000u

struct Charactron {
    const Uint8 *font;    /* not owned */
    SDL_Surface *glyphs;  /* 1-bit sheet over the font bytes; palette entry 0 is the ink */
    SDL_Surface *canvas;  /* 3/2 of the display, in its format */
    SDL_Surface *display; /* not owned */
    Sint8 direction;      /* 0 left to right, -1 right to left */
    Sint8 cells_left;
    Sint16 column;
    Sint16 row;
    Sint16 columns;
    Sint16 rows;
    Uint32 paper; /* pixel value in the canvas format */
    Uint32 flags;
    /* Made on first use by the direct drawing and present paths: the canvas
     * pixel of the sheet's ink, keyed by the palette entry it was mapped from,
     * and the tables of the 2/3 scale onto the display. */
    Uint32 ink_key; /* palette entry 0 as 0x01BBGGRR; 0 until mapped */
    Uint32 ink_pixel;
    struct PresentPlan *present_plan;
    /* Whole cells (size 1 to CHARACTRON_SIZE_MAX): the canvas is the grid at
     * Unifont's own 8 x 16, with one row more under it when status is set,
     * and each of its pixels is shown as size x size display pixels with its
     * top left at origin; the rest of the display is paper. Size 0 is the
     * designed grid: the canvas 3/2 of the display, shown at 2/3.
     *
     *   display 800 x 600, size 2:  grid 50 x 18, canvas 400 x 288,
     *                               origin (0, 12), 12 rows of paper below */
    Sint16 size;
    Sint16 status;
    Sint16 origin_x, origin_y;
};

#endif
