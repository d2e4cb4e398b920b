/* The plan of the direct 2/3 present: what it was made for, the tables read
 * off SDL's own conversions, and where each display pixel samples the
 * canvas. Made on the first present on a display and kept in the context
 * until the display changes. */
#ifndef TEXT_ENGINE_PRESENT_PLAN_H
#define TEXT_ENGINE_PRESENT_PLAN_H

#include "text_engine/charactron.h"
#include "text_engine/present_tone.h"

/* A display column's horizontal results between the page's paper and ink, by
 * the ink of its two samples: bit 0 the left one, bit 1 the right. */
struct PresentColumn {
    PresentTone tone[4];
    Uint32 pixel[4];
};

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
     * as the 3 to 2 scale does, so that present_four may read them, and
     * each four 6 canvas columns after the one before. */
    int chunked;

    /* Two PresentMemo<bytes> per display column, one for each order of the
     * two pixels, so that the pairs of ink and paper both stay. */
    void *memo;

    /* Chunked 16-bit: the page's paper and ink the columns were made for,
     * whether rows of those two colours are drawn from the columns, and per
     * display column its results in them. Per canvas row, whether it is all
     * paper and ink, and then the ink of the 6 columns that each of the
     * fours of a display row samples (see present_groups_ink). */
    Uint32 paper, ink;
    int coloured;
    PresentColours colours;
    PresentColumn *columns;
    int fours;
    Uint8 *ink_known;
    Uint8 *ink_rows;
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

/* The columns of a chunked 16-bit plan made for paper and ink (pixels of the
 * canvas), unless they already are; known 0 when the ink is not known, which
 * leaves every four to the other ways. */
void present_plan_colours(PresentPlan *plan, Uint32 paper, Uint32 ink, int known);

#endif
