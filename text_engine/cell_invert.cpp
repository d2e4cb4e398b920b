/* Cells of the canvas shown in inverted colours. The canvas holds only the
 * paper and the ink where glyphs are drawn, so swapping the two turns the
 * glyphs of a cell to paper on ink. */
#include <string.h>

#include "text_engine/charactron_record.h"
#include "text_engine/highlight.h"

static Uint32 cell_invert_ink(const Charactron *ctx) {
    const SDL_Color *ink = &ctx->glyphs->format->palette->colors[0];
    return SDL_MapRGB(ctx->canvas->format, ink->r, ink->g, ink->b);
}

static void cell_invert_rect(SDL_Surface *canvas, const SDL_Rect *rect, Uint32 paper, Uint32 ink) {
    const int bytes = canvas->format->BytesPerPixel;
    int x0 = rect->x < 0 ? 0 : rect->x, y0 = rect->y < 0 ? 0 : rect->y;
    int x1 = rect->x + rect->w > canvas->w ? canvas->w : rect->x + rect->w;
    int y1 = rect->y + rect->h > canvas->h ? canvas->h : rect->y + rect->h;
    for (int y = y0; y < y1; y++) {
        Uint8 *row = (Uint8 *)canvas->pixels + y * canvas->pitch;
        for (int x = x0; x < x1; x++) {
            /* Pixels are compared and stored in their own bytes, as many as
             * the format has, in the host's order. */
            Uint32 pixel = 0;
            memcpy((Uint8 *)&pixel + (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0),
                   row + x * bytes, (size_t)bytes);
            pixel = pixel == paper ? ink : paper;
            memcpy(row + x * bytes,
                   (Uint8 *)&pixel + (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0),
                   (size_t)bytes);
        }
    }
}

void charactron_invert_cells(Charactron *ctx, const SDL_Rect *cells, int count) {
    SDL_Surface *canvas = ctx->canvas;
    Uint32 ink = cell_invert_ink(ctx);
    if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) < 0)
        return;
    for (int k = 0; k < count; k++)
        cell_invert_rect(canvas, &cells[k], ctx->paper, ink);
    if (SDL_MUSTLOCK(canvas))
        SDL_UnlockSurface(canvas);
}
