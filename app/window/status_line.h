/* The caption drawn in the window, for where no title bar shows it (a
 * framebuffer, the whole screen): the last row of the grid (with whole
 * cells, the row under it), in inverted colours, for a while after each
 * change of the caption. */
#ifndef APP_STATUS_LINE_H
#define APP_STATUS_LINE_H

#include <SDL.h>

#include "text_engine/charactron.h"

#define STATUS_LINE_MS 2000
#define STATUS_LINE_TEXT 1024

typedef struct StatusLine {
    int enabled;
    int never;                      /* -status off: not even held */
    char caption[STATUS_LINE_TEXT]; /* the caption last set */
    Uint32 changed;                 /* ticks when it last changed */
    int held;                       /* drawn from held_from for held_ms, enabled or not */
    Uint32 held_from, held_ms;
    int drawn; /* the frame on the screen carries it (or would, but for never) */
} StatusLine;

/* Notes the caption of the frame about to be shown; 1 when the frame is to
 * carry it. */
int status_line_update(StatusLine *line, const char *caption, Uint32 now);

/* The line drawn for ms from now (0: no longer) whether captions are drawn
 * in the window or not, for what the reader must see even where a title
 * bar shows the caption; never with -status off, though its time still
 * ends as if it were drawn. */
void status_line_hold(StatusLine *line, Uint32 now, Uint32 ms);

/* 1 when the frame on the screen carries the line and its time is up. */
int status_line_expired(const StatusLine *line, Uint32 now);

/* Draws caption over the status row of the canvas (charactron_status_row),
 * ink and paper swapped;
 * the end of a caption too long for the row is kept. The cursor is left on
 * that row. */
void status_line_draw(Charactron *ctx, const char *caption);

#endif
