/* The display a frame is made for, in one place for the program,
 * lectov_render, the benchmarks and the tests.
 *
 *   display  W x H pixels at 16 bits per pixel    240 x 264, the handheld's window
 *   canvas   W*3/2 x H*3/2 pixels, shown at 2/3   360 x 396
 *   grid     canvas/8 columns x canvas/16 rows    45 x 24
 *
 * charactron_open derives the canvas and the grid from the display it is
 * given; this record only says which display to make. */
#ifndef DISPLAY_PROFILE_H
#define DISPLAY_PROFILE_H

#include <SDL.h>

#define DISPLAY_WIDTH 240
#define DISPLAY_HEIGHT 264
#define DISPLAY_DEPTH 16

/* RGB 5-6-5, the 16-bit layout of the handheld and of a 16-bit X server. */
#define DISPLAY_RMASK 0xF800u
#define DISPLAY_GMASK 0x07E0u
#define DISPLAY_BMASK 0x001Fu

/* A line holds at most 127 cells (cells_left is 8-bit): a canvas at most
 * 1,023 pixels wide. Pages need at least two cells a line and one line. */
#define DISPLAY_MAX_COLUMNS 127
#define DISPLAY_MIN_COLUMNS 2
#define DISPLAY_MAX_HEIGHT 4096

typedef struct DisplayProfile {
    int width;  /* pixels */
    int height; /* pixels */
    int depth;  /* bits per pixel */
} DisplayProfile;

/* The handheld's 240 x 264 x 16. */
DisplayProfile display_profile_default(void);

/* "WxH" (decimal, 'x' or 'X') as a 16-bit display of that size. -1, with the
 * profile untouched, for other text or a size whose grid is outside the
 * engine's range (2 to 127 columns, at least one row). */
int display_profile_parse(const char *text, DisplayProfile *profile);

/* A window's size "WxH", which need not be one the designed grid fits: a
 * grid of whole cells fills any window, and the designed picture a window
 * too wide for it takes its middle (display_profile_fitted). From 11 x 11
 * (the smallest designed grid, 2 x 1 cells) up to DISPLAY_MAX_WIDTH x
 * DISPLAY_MAX_HEIGHT; -1, with the profile untouched, for other text. */
#define DISPLAY_MIN_SIDE 11
#define DISPLAY_MAX_WIDTH 8192
int display_profile_parse_window(const char *text, DisplayProfile *profile);

/* The designed display a window of width x height shows: the window's own
 * size where the grid fits it, else at most 127 columns wide (682 pixels)
 * and at least DISPLAY_MIN_SIDE each way. */
DisplayProfile display_profile_fitted(int width, int height);

/* The grid charactron_open makes on such a display. */
int display_profile_columns(const DisplayProfile *profile);
int display_profile_rows(const DisplayProfile *profile);

/* An off-screen surface of the profile's size in 5-6-5, to present frames on
 * without a screen; null when SDL refuses. The caller frees it. */
SDL_Surface *display_profile_surface(const DisplayProfile *profile);

#endif
