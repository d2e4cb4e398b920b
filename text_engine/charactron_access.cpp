/* The engine's record as callers outside text_engine/ reach it: the grid's
 * size, the cursor, the colours, drawing on or off, and what drawing changes
 * saved and put back (charactron.h). */
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"

int charactron_columns(const Charactron *ctx) {
    return ctx->columns;
}

int charactron_rows(const Charactron *ctx) {
    return ctx->rows;
}

int charactron_size(const Charactron *ctx) {
    return ctx->size;
}

// The canvas has a row below the grid only when status is set: with 18 rows the answer is 18 then,
// and 17 without.
int charactron_status_row(const Charactron *ctx) {
    return ctx->status ? ctx->rows : ctx->rows - 1;
}

// Rounds down for negative a, where C's division rounds toward zero; b must be positive. With b 2,
// a = -1 gives -1, not 0, so a point in the left or top margin is not taken for the first canvas
// pixel.
static int charactron_floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void charactron_canvas_point(const Charactron *ctx, int x, int y, int *canvas_x, int *canvas_y) {
    // At size 2 with origin (0, 12), y = 11 gives canvas row -1, y = 12 and 13 give row 0.
    if (ctx->size > 0) {
        *canvas_x = charactron_floor_div(x - ctx->origin_x, ctx->size);
        *canvas_y = charactron_floor_div(y - ctx->origin_y, ctx->size);
        return;
    }
    // A display without width or height would otherwise divide by zero.
    int width = ctx->display->w > 0 ? ctx->display->w : 1;
    int height = ctx->display->h > 0 ? ctx->display->h : 1;
    *canvas_x = charactron_floor_div(x * ctx->canvas->w, width);
    *canvas_y = charactron_floor_div(y * ctx->canvas->h, height);
}

int charactron_row(const Charactron *ctx) {
    return ctx->row;
}

const Uint8 *charactron_font(const Charactron *ctx) {
    return ctx->font;
}

SDL_Surface *charactron_canvas(const Charactron *ctx) {
    return ctx->canvas;
}

SDL_Surface *charactron_display(const Charactron *ctx) {
    return ctx->display;
}

// Only the pointer changes: the origin and the present plan stay as made for the former display.
void charactron_set_display(Charactron *ctx, SDL_Surface *display) {
    ctx->display = display;
}

SDL_Color charactron_getcolor(const Charactron *ctx, int which) {
    if (which == 1)
        return ctx->glyphs->format->palette->colors[0];
    SDL_Color paper = {0, 0, 0, 0};
    SDL_GetRGB(ctx->paper, ctx->canvas->format, &paper.r, &paper.g, &paper.b);
    return paper;
}

// Fills even in measuring mode, since CHARACTRON_DRAW is not looked at here.
void charactron_fill_row(Charactron *ctx, int row, int which) {
    SDL_Rect rect = {0, (Sint16)(row * CHARACTRON_CELL_H), (Uint16)ctx->canvas->w,
                     CHARACTRON_CELL_H};
    Uint32 pixel = ctx->paper;
    if (which == 1) {
        SDL_Color ink = charactron_getcolor(ctx, 1);
        pixel = SDL_MapRGB(ctx->canvas->format, ink.r, ink.g, ink.b);
    }
    SDL_FillRect(ctx->canvas, &rect, pixel);
}

void charactron_start_row(Charactron *ctx, int row) {
    ctx->row = (Sint16)row;
    // Column 0 for direction 0, the last column for -1: of 50 columns, (50 - 1) % 50 = 49.
    ctx->column = (Sint16)((ctx->columns + ctx->direction) % ctx->columns);
    ctx->cells_left = (Sint8)ctx->columns;
}

/* On a copy with drawing off, so that the count is exactly putc's. */
int charactron_cells(const Charactron *ctx, Sint32 cp) {
    Charactron probe = *ctx;
    probe.flags &= ~CHARACTRON_DRAW;
    // Two cells fit the widest glyph, so putc cannot refuse for lack of room.
    probe.cells_left = 2;
    charactron_putc(&probe, cp);
    return 2 - probe.cells_left;
}

void charactron_set_drawing(Charactron *ctx, int on) {
    if (on)
        ctx->flags |= CHARACTRON_DRAW;
    else
        ctx->flags &= ~CHARACTRON_DRAW;
}

void charactron_save(const Charactron *ctx, CharactronSaved *saved) {
    saved->flags = ctx->flags;
    saved->column = ctx->column;
    saved->row = ctx->row;
    saved->cells_left = ctx->cells_left;
    saved->direction = ctx->direction;
    saved->surfaces[0] = ctx->canvas;
    saved->surfaces[1] = ctx->glyphs;
    saved->surfaces[2] = ctx->display;
    // This may be the display again; restore then finds its count already lowered the second time.
    saved->surfaces[3] = SDL_GetVideoSurface();
    for (int i = 0; i < CHARACTRON_SURFACES; i++)
        saved->locked[i] = saved->surfaces[i] ? saved->surfaces[i]->locked : 0;
}

/* A blit abandoned between its lock and its unlock leaves the count raised. */
void charactron_restore(Charactron *ctx, const CharactronSaved *saved) {
    ctx->flags = saved->flags;
    ctx->column = saved->column;
    ctx->row = saved->row;
    ctx->cells_left = saved->cells_left;
    ctx->direction = saved->direction;
    // The pointers are the saved ones, so charactron_regrid, which frees the old canvas, must not
    // run between save and restore.
    for (int i = 0; i < CHARACTRON_SURFACES; i++) {
        SDL_Surface *surface = saved->surfaces[i];
        while (surface && surface->locked > saved->locked[i])
            SDL_UnlockSurface(surface);
    }
}
