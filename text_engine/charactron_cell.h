/* Cell drawing and cell accounting shared by the grid and text runs. */
#ifndef TEXT_ENGINE_CHARACTRON_CELL_H
#define TEXT_ENGINE_CHARACTRON_CELL_H

#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/font_bits.h"
#include "text_engine/glyph_blit.h"

/* One blit of glyph code glyph from the sheet to canvas pixel (x, y). */
static inline void charactron_blit_cell(Charactron *ctx, Uint32 glyph, int x, int y) {
    SDL_Rect src = charactron_glyphrect(glyph);
    SDL_Rect dst = {(Sint16)x, (Sint16)y, CHARACTRON_CELL_W, CHARACTRON_CELL_H};
    SDL_UpperBlit(ctx->glyphs, &src, ctx->canvas, &dst);
}

/* Glyph code glyph drawn at canvas pixel (x, y): straight from the sheet's
 * bits, or by the blit where that way does not cover the canvas. x is an int
 * so that a cursor far past the line cannot wrap back into the canvas as a
 * 16-bit rectangle coordinate; cells wholly outside the canvas are clipped. */
static inline void charactron_draw_cell(Charactron *ctx, Uint32 glyph, int x, int y) {
    if (x <= -CHARACTRON_CELL_W || x >= ctx->canvas->w)
        return;
    if (glyph_blit_cell(ctx, glyph, x, y) < 0)
        charactron_blit_cell(ctx, glyph, x, y);
}

/* Both halves of wide glyph code glyph at canvas pixel (x, y), the right
 * half dx across: at once where glyph_blit_wide covers them, else cell by
 * cell. */
static inline void charactron_draw_wide(Charactron *ctx, Uint32 glyph, int x, int y, int dx) {
    if (glyph_blit_wide(ctx, glyph, x, y, dx) < 0) {
        charactron_draw_cell(ctx, glyph, x, y);
        charactron_draw_cell(ctx, glyph ^ 0x10000, x + dx, y);
    }
}

/* Lowers cells_left by count. A run put past the end of a line may overrun it
 * by more than the 8-bit field holds; the count stays at its lowest value
 * instead of wrapping round to a positive number of free cells. */
static inline void charactron_use_cells(Charactron *ctx, int count) {
    int left = ctx->cells_left - count;
    ctx->cells_left = (Sint8)(left < -128 ? -128 : left);
}

/* Moves the cursor over count cells put on the line. */
static inline void charactron_advance(Charactron *ctx, int count) {
    ctx->column = (Sint16)(ctx->column + count * (ctx->direction * 2 + 1));
    charactron_use_cells(ctx, count);
}

/* Whether the grid operations only measure. */
static inline int charactron_measuring(const Charactron *ctx) {
    return !(ctx->flags & CHARACTRON_DRAW);
}

/* charactron_putc, inline for the layout's long words. */
static inline int charactron_put_glyph(Charactron *ctx, Sint32 cp) {
    Uint32 code = font_code(cp);
    int count;
    if (!font_has_glyph(ctx->font, (Sint32)code)) {
        code = FONT_REPLACEMENT;
        count = 1;
    } else {
        count = font_is_wide(ctx->font, (Sint32)code) ? 2 : 1;
    }
    if (ctx->cells_left < count)
        return -1;
    if (ctx->flags & CHARACTRON_DRAW) {
        SDL_Rect at = charactron_cursorrect(ctx);
        if (count == 2)
            charactron_draw_wide(ctx, code, at.x, at.y, ctx->direction * 16 + 8);
        else
            charactron_draw_cell(ctx, code, at.x, at.y);
    }
    charactron_advance(ctx, count);
    return 0;
}

#endif
