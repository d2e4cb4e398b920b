/* The window a frame is shown in: the designed display (or another size) at
 * a whole scale, or the whole screen with the frame at the largest whole
 * scale that fits, centred on the paper colour.
 *
 *   scale 1, windowed    the engine presents straight onto the video surface
 *   any other            the engine presents onto an off-screen display of
 *                        the frame's size in the video surface's format, and
 *                        scale_blit copies it up onto the video surface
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
    DisplayProfile profile; /* the frame */
    int scale;              /* of the window */
    int fullscreen;
    int status;             /* STATUS_* */
    int screen_w, screen_h; /* the whole screen as SDL found it; 0 when it cannot tell */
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

/* Into or out of the whole screen; the engine is pointed at the display the
 * new mode uses. 0, or -1 with the window as it was. */
int window_set_fullscreen(Window *window, Charactron *ctx, int fullscreen);

/* The page of span that starts at start, laid out, captioned, presented
 * and flipped. */
void window_show(Window *window, Charactron *ctx, const SDL_MemSpan *span, Sint32 start,
                 const char *caption);
/* The page as it is drawn on the canvas (a book's page, the library's
 * rows), captioned, presented and flipped. */
void window_caption_page(Window *window, Charactron *ctx, const char *caption);
/* The same with the status line's own words where it is drawn in the
 * window: the caption and more (a book's progress, a notice). */
void window_caption_status(Window *window, Charactron *ctx, const char *caption,
                           const char *status);
/* The caption alone; where the window draws captions, on an empty page.
 * Safe in the middle of a pagination's polls: the engine is put back. */
void window_show_caption(Window *window, Charactron *ctx, const char *caption);
/* The canvas onto the window, with the borders, and the flip. */
void window_present(Window *window, Charactron *ctx);

/* 1 when the caption drawn in the window has had its time and the frame is
 * to be shown again without it. */
int window_caption_expired(const Window *window, Uint32 now);

/* A point of the video surface in the frame's pixels; outside the frame it
 * lies beyond the frame's edges. */
void window_frame_point(const Window *window, int x, int y, int *frame_x, int *frame_y);

#endif
