/* The plan of the direct 2/3 present: what it was made for, the tables read
 * off SDL's own conversions, and where each display pixel samples the
 * canvas. Made on the first present on a display and kept in the context
 * until the display changes. */
#ifndef TEXT_ENGINE_PRESENT_PLAN_H
#define TEXT_ENGINE_PRESENT_PLAN_H

#include "text_engine/charactron.h"
#include "text_engine/present_tone.h"

struct PresentPlan {
    /* 16-bit canvases: the tables of the tones. First, so that a look-up in
     * narrow adds no offset to the index. */
    PresentToneTables tables;

    /* What the plan was made for. */
    const SDL_Surface *display;
    int display_w, display_h, display_pitch;
    Uint32 display_flags;
    SDL_Rect clip;
    Uint8 bits;
    Uint32 masks[4];
    int covered;

    int bytes;          /* per pixel, canvas and display */
    Uint64 keep;        /* the bits of a flat colour the conversions keep, 4 times */
    int x0, x1, y0, y1; /* the display pixels drawn */
    int pair_end;       /* from here on every column samples the last canvas column */
    /* Per display column, the byte offset of canvas column c in a row and the
     * weight of c + 1; per display row, the canvas rows r and r + 1. */
    Uint32 *at;
    Uint32 *weight_x;
    Uint16 *row, *row1;
    Uint32 *weight_y;
    /* 16-bit: whether every 4 display columns from x0 up to pair_end sample
     * canvas columns c, c + 1 | c + 1, c + 2 | c + 3, c + 4 | c + 4, c + 5,
     * as the 3 to 2 scale does, so that present_four may read them. */
    int chunked;

    /* Two PresentMemo<bytes> per display column, one for each order of the
     * two pixels, so that the pairs of ink and paper both stay. */
    void *memo;
};

/* Within one display row: the display pixel between a flat pair above and
 * another below. */
template <int BYTES> struct PresentStep {
    PresentKey<BYTES> top, bottom;
    Uint32 pixel;
};

/* The plan for the context's display, made anew when the display is not the
 * one it was made for; null when out of memory. Not covered (covered 0) for
 * a display this way does not draw. */
PresentPlan *present_plan_for(Charactron *ctx);

#endif
