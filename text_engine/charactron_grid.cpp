/* The character grid: a canvas of 8 x 16 cells, the glyph sheet over the
 * mapped font, ink and paper, and the text cursor. */
#include <SDL.h>
#include <SDL_rotozoom.h>
#include <cstdio>
#include <cstdlib>

#include "text_engine/canvas_fill.h"
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/present_two_thirds.h"
#include "text_engine/present_whole.h"
#include "text_engine/width_class.h"

static const int CHARACTRON_MAX_COLUMNS = 127;

static Sint16 charactron_start_column(const Charactron *ctx) {
    return (Sint16)((ctx->columns + ctx->direction) % ctx->columns);
}

SDL_Rect charactron_glyphrect(Uint32 glyph) {
    /* A 1-bit source's x counts whole bytes in SDL 1.2's blitter, so the byte
     * column of the glyph is its x. */
    SDL_Rect rect;
    rect.x = (Sint16)(glyph & 0xFF);
    rect.y = (Sint16)((glyph >> 8) * CHARACTRON_CELL_H);
    rect.w = CHARACTRON_CELL_W;
    rect.h = CHARACTRON_CELL_H;
    return rect;
}

SDL_Rect charactron_cursorrect(const Charactron *ctx) {
    SDL_Rect rect;
    rect.x = (Sint16)(ctx->column * CHARACTRON_CELL_W);
    rect.y = (Sint16)(ctx->row * CHARACTRON_CELL_H);
    rect.w = CHARACTRON_CELL_W;
    rect.h = CHARACTRON_CELL_H;
    return rect;
}

static SDL_Surface *charactron_make_sheet(const Uint8 *font) {
    /* The blit only reads the sheet's pixels. */
    void *pixels = const_cast<Uint8 *>(font + CHARACTRON_SHEET);
    return SDL_CreateRGBSurfaceFrom(pixels, CHARACTRON_SHEET_PITCH * 8, CHARACTRON_SHEET_ROWS, 1,
                                    CHARACTRON_SHEET_PITCH, 0, 0, 0, 0);
}

void charactron_grid_of(int width, int height, int size, int status, int *columns, int *rows) {
    if (size <= 0) {
        *columns = width * 3 / 2 / CHARACTRON_CELL_W;
        *rows = height * 3 / 2 / CHARACTRON_CELL_H;
        return;
    }
    int across = width / (CHARACTRON_CELL_W * size);
    int down = height / (CHARACTRON_CELL_H * size) - (status ? 1 : 0);
    *columns = across < 2 ? 2 : across > CHARACTRON_MAX_COLUMNS ? CHARACTRON_MAX_COLUMNS : across;
    *rows = down < 1 ? 1 : down;
}

/* The grid's canvas for the display: 3/2 of it for the designed picture,
 * the cells at 1:1 (and the status row) for whole cells. */
static SDL_Surface *charactron_make_canvas(const SDL_Surface *display, int size, int status) {
    const SDL_PixelFormat *format = display->format;
    int width = display->w * 3 / 2, height = display->h * 3 / 2;
    if (size > 0) {
        int columns, rows;
        charactron_grid_of(display->w, display->h, size, status, &columns, &rows);
        width = columns * CHARACTRON_CELL_W;
        height = (rows + (status ? 1 : 0)) * CHARACTRON_CELL_H;
    }
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, format->BitsPerPixel, format->Rmask,
                                format->Gmask, format->Bmask, format->Amask);
}

/* The grid of a new canvas; -1 when it has no column or more than a line
 * holds. */
static int charactron_take_canvas(Charactron *ctx, SDL_Surface *display, SDL_Surface *canvas,
                                  int size, int status) {
    /* The start column divides by columns, and cells_left holds at most 127. */
    int columns = canvas->w / CHARACTRON_CELL_W;
    if (columns < 1 || columns > CHARACTRON_MAX_COLUMNS)
        return -1;
    ctx->display = display;
    ctx->canvas = canvas;
    ctx->columns = (Sint16)columns;
    ctx->size = (Sint16)(size > 0 ? size : 0);
    ctx->status = (Sint16)(size > 0 && status ? 1 : 0);
    ctx->rows = (Sint16)(canvas->h / CHARACTRON_CELL_H - ctx->status);
    ctx->origin_x = (Sint16)(size > 0 ? (display->w - canvas->w * size) / 2 : 0);
    ctx->origin_y = (Sint16)(size > 0 ? (display->h - canvas->h * size) / 2 : 0);
    return 0;
}

Charactron *charactron_open_sized(const Uint8 *font, SDL_Surface *display, int size, int status) {
    if (!font)
        return NULL;
    if (!display)
        display = SDL_GetVideoSurface();
    if (!display || size > CHARACTRON_SIZE_MAX)
        return NULL;
    Charactron *ctx = (Charactron *)calloc(1, sizeof *ctx);
    if (!ctx)
        return NULL;
    ctx->display = display;

    SDL_Surface *canvas = charactron_make_canvas(display, size, status);
    ctx->font = font;
    width_class_derive(font);
    ctx->glyphs = charactron_make_sheet(font);
    if (!canvas || !ctx->glyphs ||
        charactron_take_canvas(ctx, display, canvas, size, status) != 0) {
        if (canvas && ctx->canvas != canvas)
            SDL_FreeSurface(canvas);
        charactron_free(ctx);
        return NULL;
    }

    ctx->direction = 0;
    ctx->flags = CHARACTRON_DRAW;
    fprintf(stderr, "Display is (%d,%d)\n", ctx->columns, ctx->rows);
    ctx->paper = SDL_MapRGB(ctx->canvas->format, 255, 255, 255);

    /* A new 1-bit surface has palette entry 0 white and 1 black: 1 bits become
     * the transparent key, and entry 0 (the 0 bits) becomes the black ink. */
    SDL_SetColorKey(ctx->glyphs, SDL_SRCCOLORKEY, SDL_MapRGB(ctx->glyphs->format, 0, 0, 0));
    SDL_Color black = {0, 0, 0, 0};
    int ink_entry = (int)SDL_MapRGB(ctx->glyphs->format, 255, 255, 255);
    SDL_SetColors(ctx->glyphs, &black, ink_entry, 1);

    charactron_clear(ctx);
    return ctx;
}

Charactron *charactron_open(const Uint8 *font, SDL_Surface *display) {
    return charactron_open_sized(font, display, 0, 0);
}

/* The paper is read back from the old canvas's format and mapped into the
 * new one's; the ink is the sheet's and stays. The direct paths' tables
 * were made for the old surfaces. */
int charactron_regrid(Charactron *ctx, SDL_Surface *display, int size, int status) {
    if (!display || size < 0 || size > CHARACTRON_SIZE_MAX)
        return -1;
    SDL_Surface *canvas = charactron_make_canvas(display, size, status);
    if (!canvas)
        return -1;
    Charactron was = *ctx;
    if (charactron_take_canvas(ctx, display, canvas, size, status) != 0) {
        *ctx = was;
        SDL_FreeSurface(canvas);
        return -1;
    }
    Uint8 r, g, b;
    SDL_GetRGB(was.paper, was.canvas->format, &r, &g, &b);
    ctx->paper = SDL_MapRGB(canvas->format, r, g, b);
    ctx->ink_key = 0;
    present_plan_free(ctx->present_plan);
    ctx->present_plan = NULL;
    SDL_FreeSurface(was.canvas);
    if (ctx->columns != was.columns || ctx->rows != was.rows)
        fprintf(stderr, "Display is (%d,%d)\n", ctx->columns, ctx->rows);
    Uint32 flags = ctx->flags;
    ctx->flags |= CHARACTRON_DRAW;
    charactron_clear(ctx);
    ctx->flags = flags;
    return 0;
}

void charactron_free(Charactron *ctx) {
    if (!ctx)
        return;
    if (ctx->glyphs)
        SDL_FreeSurface(ctx->glyphs);
    if (ctx->canvas)
        SDL_FreeSurface(ctx->canvas);
    present_plan_free(ctx->present_plan);
    free(ctx);
}

int charactron_setcolor(Charactron *ctx, int which, SDL_Color color) {
    if (which == 0) {
        ctx->paper = SDL_MapRGB(ctx->canvas->format, color.r, color.g, color.b);
        return 0;
    }
    if (which == 1) {
        SDL_SetColors(ctx->glyphs, &color, 0, 1);
        return 0;
    }
    return -1;
}

int charactron_putc(Charactron *ctx, Sint32 cp) {
    return charactron_put_glyph(ctx, cp);
}

int charactron_newline(Charactron *ctx) {
    if (ctx->row >= ctx->rows - 1)
        return -1;
    ctx->row++;
    ctx->column = charactron_start_column(ctx);
    ctx->cells_left = (Sint8)ctx->columns;
    return 0;
}

int charactron_clear(Charactron *ctx) {
    if ((ctx->flags & CHARACTRON_DRAW) && canvas_fill(ctx->canvas, ctx->paper) < 0)
        SDL_FillRect(ctx->canvas, NULL, ctx->paper);
    ctx->column = charactron_start_column(ctx);
    ctx->cells_left = (Sint8)ctx->columns;
    ctx->row = 0;
    return 0;
}

void present_zoom_surface(Charactron *ctx) {
    /* The double nearest 2/3 (0x3FE5555555555555): 360 x 396 scales to 240 x 264. */
    const double two_thirds = 2.0 / 3.0;
    SDL_Surface *scaled = zoomSurface(ctx->canvas, two_thirds, two_thirds, SMOOTHING_ON);
    if (!scaled)
        return;
    /* The scaled surface comes with per-pixel alpha on, and SDL 1.2 blends even
     * opaque pixels as dst + (src - dst) * 255 / 256, so the previous frame
     * would show through by one step. The page is copied instead. */
    SDL_SetAlpha(scaled, 0, SDL_ALPHA_OPAQUE);
    SDL_UpperBlit(scaled, NULL, ctx->display, NULL);
    SDL_FreeSurface(scaled);
}

void charactron_present(Charactron *ctx) {
    if (ctx->size > 0) {
        if (present_whole(ctx) < 0)
            present_whole_reference(ctx);
        return;
    }
    if (present_two_thirds(ctx) < 0)
        present_zoom_surface(ctx);
}
