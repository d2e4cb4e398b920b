/* The caption drawn in the window, for where no title bar shows it (a
 * framebuffer, the whole screen): the last row of the grid (with whole
 * cells, the row under it), in inverted colours, for a while after each
 * change of the caption. A prompt's caption is held there while it is open,
 * wherever the caption is drawn otherwise; a notice (the configuration
 * file's message at start) is drawn over the rows above for a few seconds,
 * in every setting. */
#ifndef APP_STATUS_LINE_H
#define APP_STATUS_LINE_H

#include <SDL.h>

#include "text_engine/charactron.h"

#define STATUS_LINE_MS 2000
#define STATUS_NOTICE_MS 6000
#define STATUS_LINE_TEXT 1024

typedef struct StatusLine {
    int enabled;
    char caption[STATUS_LINE_TEXT]; /* the caption last set */
    Uint32 changed;                 /* ticks when it last changed */
    int drawn;                      /* the frame on the screen carries it */
    int held;                       /* a prompt is open: every frame carries it */
    char notice[STATUS_LINE_TEXT];  /* "" for none */
    Uint32 noticed;                 /* ticks when the notice was given */
    int notice_drawn;               /* the frame on the screen carries the notice */
} StatusLine;

/* Notes the caption of the frame about to be shown; 1 when the frame is to
 * carry it. */
int status_line_update(StatusLine *line, const char *caption, Uint32 now);

/* A notice for the frames of the next STATUS_NOTICE_MS. */
void status_line_notice(StatusLine *line, const char *text, Uint32 now);
/* The notice the frame about to be shown carries, or null. */
const char *status_line_notice_due(StatusLine *line, Uint32 now);

/* 1 when the frame on the screen carries the line or the notice and its
 * time is up. */
int status_line_expired(const StatusLine *line, Uint32 now);

/* Draws caption over the status row of the canvas (charactron_status_row),
 * ink and paper swapped;
 * the end of a caption too long for the row is kept. The cursor is left on
 * that row. */
void status_line_draw(Charactron *ctx, const char *caption);

/* Draws text over as many rows as it takes, broken at spaces, from the top
 * down to the last row (to the row above it when above is set), ink and
 * paper swapped; at most half the grid's rows, the end cut with an
 * ellipsis. The rows drawn. */
int status_line_draw_notice(Charactron *ctx, const char *text, int above);

#endif
