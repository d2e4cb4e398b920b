/* A word wider than a line, put character by character from wherever the
 * cursor stands and wrapped at each line end. */
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/charactron_cell.h"
#include "text_engine/utf8_runs.h"

/* Puts cp, on a new line if it does not fit on this one. The cells it took,
 * or -1 when the page is full or cp does not fit even on an empty line. */
static inline int long_word_putc(Charactron *ctx, Sint32 cp) {
    int before = ctx->cells_left;
    if (charactron_put_glyph(ctx, cp) == 0)
        return before - ctx->cells_left;
    if (charactron_newline(ctx) < 0)
        return -1;
    before = ctx->cells_left;
    if (charactron_put_glyph(ctx, cp) < 0)
        return -1;
    return before - ctx->cells_left;
}

int layout_long_word(Charactron *ctx, const Uint8 *bytes, Uint32 *pos, Uint32 end) {
    Uint32 scan = *pos;
    int cells = 0;
    for (;;) {
        Sint32 cp = utf8_next_inline(bytes, &scan, end);
        if (cp < 0)
            return cells;
        /* Controls take no cell; *pos moves past them with the next character. */
        if (cp < 32)
            continue;
        int taken = long_word_putc(ctx, cp);
        if (taken < 0)
            return -1;
        cells += taken;
        *pos = scan;
    }
}
