/* Showing a canvas of whole cells on the display (a context of size 1 to
 * CHARACTRON_SIZE_MAX): each canvas pixel a size x size block of the display
 * at the context's origin, without smoothing, the margin around it paper. */
#ifndef TEXT_ENGINE_PRESENT_WHOLE_H
#define TEXT_ENGINE_PRESENT_WHOLE_H

#include "text_engine/charactron_record.h"

/* The plain way: the display filled with the paper, then one SDL_FillRect
 * of a size x size block per canvas pixel, in its colour mapped into the
 * display's format; clipped as SDL clips a fill. */
void present_whole_reference(Charactron *ctx);

/* The pixels of present_whole_reference, the rows of blocks widened from
 * the canvas's rows and copied down. 0 when drawn; -1, with nothing drawn,
 * for a display this way does not cover (a palette, a format other than the
 * canvas's, 3 bytes a pixel, to be locked, blocks beyond its clip). */
int present_whole(Charactron *ctx);
/* 1 when present_whole covers the context's display, for the benchmarks. */
int present_whole_covered(const Charactron *ctx);

#endif
