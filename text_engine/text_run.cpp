/* Text runs: a range of UTF-8 text put at the cursor in one call, drawn or
 * only counted, without a fit check. */
#include <SDL.h>

#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/font_bits.h"
#include "text_engine/text_run_ascii.h"
#include "text_engine/utf8_runs.h"

// Pixel x and ctx->column advance side by side, one cell at a time, so the cursor rectangle is
// read only once, before the loop.
static int text_run_draw(Charactron *ctx, const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    SDL_Rect at = charactron_cursorrect(ctx);
    int x = at.x;
    // Direction 0 gives a step of 1 column and 8 pixels; -1 gives -1 and -8, so the run goes
    // leftward.
    const int step = ctx->direction * 2 + 1;
    const int dx = ctx->direction * 16 + 8;
    int cells = 0;
    Sint32 cp;
    while ((cp = utf8_next(bytes, pos, end)) >= 0) {
        // Control characters, line feeds included, are consumed but take no cell.
        if (cp < 32)
            continue;
        Uint32 code = font_code(cp);
        charactron_draw_cell(ctx, code, x, at.y);
        cells++;
        ctx->column = (Sint16)(ctx->column + step);
        x += dx;
        // A wide character takes a second cell, drawn from the same code with bit 16 flipped.
        if (font_table_bit(ctx->font, CHARACTRON_WIDE_TABLE, code)) {
            charactron_draw_cell(ctx, code ^ 0x10000, x, at.y);
            cells++;
            ctx->column = (Sint16)(ctx->column + step);
            x += dx;
        }
    }
    charactron_use_cells(ctx, cells);
    return cells;
}

static int text_run_measure(Charactron *ctx, const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    const Uint8 *font = ctx->font;
    const int ascii_narrow = text_run_ascii_narrow(font);
    int cells = 0;
    Sint32 cp;
    for (;;) {
        if (ascii_narrow) {
            // The floor of 31 makes the run cover 0x20..0x7E, one cell per byte; utf8_next_inline
            // then takes whatever stopped it, or returns negative at end.
            Uint32 run = utf8_ascii_run(bytes, *pos, end, ' ' - 1);
            *pos += run;
            cells += (int)run;
        }
        if ((cp = utf8_next_inline(bytes, pos, end)) < 0)
            break;
        if (cp < 32)
            continue;
        Uint32 code = font_code(cp);
        // A missing glyph is measured as the replacement, whose own width then counts.
        if (!font_table_bit(font, CHARACTRON_PRESENCE_TABLE, code))
            code = FONT_REPLACEMENT;
        cells += 1 + font_table_bit(font, CHARACTRON_WIDE_TABLE, code);
    }
    // Five cells at direction -1 move the column by -5.
    ctx->column = (Sint16)(ctx->column + cells * (ctx->direction * 2 + 1));
    charactron_use_cells(ctx, cells);
    return cells;
}

int charactron_putrun(Charactron *ctx, const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    if (ctx->flags & CHARACTRON_DRAW)
        return text_run_draw(ctx, bytes, pos, end);
    return text_run_measure(ctx, bytes, pos, end);
}
