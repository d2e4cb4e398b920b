/* The window a frame is shown in: the designed display (or another size) at
 * a whole scale, or the whole screen with the frame at the largest whole
 * scale that fits, centred on the paper colour; or, with a font size, the
 * window or the whole screen filled with whole cells at that size.
 *
 *   font size N          the engine presents straight onto the video
 *                        surface, its grid as many cells as it holds
 *   scale 1, windowed    the engine presents straight onto the video surface
 *                        (a window wider than the designed grid goes: onto
 *                        an off-screen display of the widest, in the middle)
 *   any other            the engine presents onto an off-screen display of
 *                        the frame's size in the video surface's format, and
 *                        scale_blit copies it up onto the video surface
 *
 * The window can be resized: its size in pixels is the reader's, and the
 * designed display is that size over the scale (display_profile_fitted).
 * On the whole screen without a font size the designed display stays the
 * window's, at the largest whole scale, so that its grid stays too.
 *
 * Every frame of the program reaches the window through window_caption_page
 * (the page drawn on the canvas: window_show lays one out) or
 * window_show_caption (a caption alone), which also draw the caption in the
 * window where no title bar shows it. */
#ifndef APP_WINDOW_H
#define APP_WINDOW_H

#include <SDL.h>

#include "app/settings/settings.h"
#include "app/window/status_line.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"

typedef struct Window {
    DisplayProfile profile; /* the frame; with a font size, the whole video surface */
    int scale;              /* of the window */
    int fullscreen;
    int font_size;          /* Unifont's cells at N x N pixels; 0 the designed picture */
    int status;             /* STATUS_* */
    int screen_w, screen_h; /* the whole screen as SDL found it; 0 when it cannot tell */
    int window_w, window_h; /* the window's size, off the whole screen */
    int changed;            /* the reader changed the size, the font size or full screen */
    int shown;              /* the scale the frame is shown at */
    SDL_Rect frame;         /* where it lands on the video surface */
    SDL_Surface *offscreen; /* the engine's display, or null for the video surface */
    int bordered;           /* the video surface around the frame is in border_pixel */
    Uint32 border_pixel;
    StatusLine line;
} Window;

/* Sets the video mode that settings ask for. 0, or -1 with SDL's error
 * string set. SDL's video is up, and no mode is set yet. */
int window_open(Window *window, const Settings *settings);
void window_close(Window *window);

/* The display the engine is opened on: null for the video surface, as the
 * design opens it, or the off-screen display. */
SDL_Surface *window_display(const Window *window);

/* The engine on the window's display at its font size, with a row under
 * the grid for the caption where the window draws it and has whole cells;
 * null as from charactron_open_sized. */
Charactron *window_open_engine(const Window *window, const Uint8 *font);

/* Into or out of the whole screen; the engine is pointed at the display the
 * new mode uses, and its grid made anew when the mode's grid is another. 0,
 * or -1 with the window as it was. */
int window_set_fullscreen(Window *window, Charactron *ctx, int fullscreen);

/* The window resized to width x height (by the reader, SDL_VIDEORESIZE);
 * nothing on the whole screen. The engine's grid follows. 0, or -1 with the
 * window as it was. */
int window_resize(Window *window, Charactron *ctx, int width, int height);

/* Another font size (0 the designed picture) in the same window or screen,
 * the engine's grid made for it. 0, or -1 with the window as it was. */
int window_set_font_size(Window *window, Charactron *ctx, int font_size);

/* The font size one step larger (step 1) or smaller (-1) than the
 * window's: from the designed picture, the first size whose cells are
 * larger (smaller) than its cells at the window's scale; within 1 to
 * CHARACTRON_SIZE_MAX, which stay where they are. */
int window_font_step(const Window *window, int step);

/* The page of span that starts at start, laid out, captioned, presented
 * and flipped. */
void window_show(Window *window, Charactron *ctx, const SDL_MemSpan *span, Sint32 start,
                 const char *caption);
/* The page as it is drawn on the canvas (a book's page, the library's
 * rows), captioned, presented and flipped. */
void window_caption_page(Window *window, Charactron *ctx, const char *caption);
/* The same with the status line's own words where it is drawn in the
 * window: the caption and more (a book's progress, its chapter). */
void window_caption_status(Window *window, Charactron *ctx, const char *caption,
                           const char *status);
/* The caption alone; where the window draws captions, on an empty page.
 * Safe in the middle of a pagination's polls: the engine is put back. */
void window_show_caption(Window *window, Charactron *ctx, const char *caption);
/* text over the page's last rows for a few seconds, in every setting of
 * -status: a message the reader would otherwise not see. */
void window_notice(Window *window, const char *text, Uint32 now);
/* While held (a prompt is open), every frame carries its caption in the
 * window, in every setting of -status, so that what is typed shows on the
 * page too. */
void window_hold_caption(Window *window, int held);
/* The canvas onto the window, with the borders, and the flip. */
void window_present(Window *window, Charactron *ctx);

/* 1 when the caption drawn in the window has had its time and the frame is
 * to be shown again without it. */
int window_caption_expired(const Window *window, Uint32 now);

/* A point of the video surface in the frame's pixels; outside the frame it
 * lies beyond the frame's edges. */
void window_frame_point(const Window *window, int x, int y, int *frame_x, int *frame_y);

#endif
