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

Charactron *charactron_open(const Uint8 *font, SDL_Surface *display) {
    if (!font)
        return NULL;
    if (!display)
        display = SDL_GetVideoSurface();
    if (!display)
        return NULL;
    Charactron *ctx = (Charactron *)calloc(1, sizeof *ctx);
    if (!ctx)
        return NULL;
    ctx->display = display;

    const SDL_PixelFormat *format = display->format;
    ctx->canvas = SDL_CreateRGBSurface(SDL_SWSURFACE, display->w * 3 / 2, display->h * 3 / 2,
                                       format->BitsPerPixel, format->Rmask, format->Gmask,
                                       format->Bmask, format->Amask);
    ctx->font = font;
    width_class_derive(font);
    ctx->glyphs = charactron_make_sheet(font);
    if (!ctx->canvas || !ctx->glyphs) {
        charactron_free(ctx);
        return NULL;
    }

    ctx->direction = 0;
    /* The start column divides by columns, and cells_left holds at most 127. */
    int columns = ctx->canvas->w / CHARACTRON_CELL_W;
    if (columns < 1 || columns > CHARACTRON_MAX_COLUMNS) {
        charactron_free(ctx);
        return NULL;
    }
    ctx->columns = (Sint16)columns;
    ctx->rows = (Sint16)(ctx->canvas->h / CHARACTRON_CELL_H);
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
    if (present_two_thirds(ctx) < 0)
        present_zoom_surface(ctx);
}
