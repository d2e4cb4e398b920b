/* lectov_render -text: each cell's glyph spells its code in its first three
 * pixel rows and marks itself drawn with an inked last row:
 *   row 0  bits 0..7 of the glyph code     row 2  bit 16 (the right half)
 *   row 1  bits 8..15                      row 15 all ink
 * so the canvas, read back, gives the code of every drawn cell. */
#include "tools/page_text.h"

#include <stdlib.h>
#include <string.h>

Uint8 *page_text_font(const Uint8 *font) {
    Uint8 *copy = (Uint8 *)malloc(CHARACTRON_FONT_SIZE);
    if (copy == NULL)
        return NULL;
    memcpy(copy, font, CHARACTRON_SHEET);
    for (Uint32 g = 0; g <= 0x1FFFF; g++) {
        Uint8 *cell = copy + CHARACTRON_SHEET + (g >> 8) * 16 * CHARACTRON_SHEET_PITCH + (g & 0xFF);
        for (int r = 0; r < 16; r++) {
            Uint8 ink = r < 3 ? (Uint8)(g >> (8 * r)) : r == 15 ? 0xFF : 0;
            /* The sheet's 0 bits are ink. */
            cell[r * CHARACTRON_SHEET_PITCH] = (Uint8)~ink;
        }
    }
    return copy;
}

void page_text_colors(Charactron *ctx) {
    SDL_Color ink = {0, 0, 0, 0}, paper = {255, 255, 255, 0};
    charactron_setcolor(ctx, 1, ink);
    charactron_setcolor(ctx, 0, paper);
}

static int page_text_ink(const SDL_Surface *canvas, int x, int y) {
    const Uint8 *p =
        (const Uint8 *)canvas->pixels + y * canvas->pitch + x * canvas->format->BytesPerPixel;
    Uint32 pixel = 0;
    memcpy(&pixel, p, canvas->format->BytesPerPixel);
    return pixel == SDL_MapRGB(canvas->format, 0, 0, 0);
}

/* The glyph code drawn in a cell, or -1 when the cell is blank. */
static Sint32 page_text_cell(const SDL_Surface *canvas, int column, int row) {
    int x0 = column * CHARACTRON_CELL_W, y0 = row * CHARACTRON_CELL_H;
    int marked = 0;
    for (int i = 0; i < 8; i++)
        marked += page_text_ink(canvas, x0 + i, y0 + 15);
    if (marked != 8)
        return -1;
    Sint32 g = 0;
    for (int r = 0; r < 3; r++)
        for (int i = 0; i < 8; i++)
            if (page_text_ink(canvas, x0 + i, y0 + r))
                g |= (Sint32)(0x80 >> i) << (8 * r);
    return g;
}

static void page_text_utf8(Uint32 cp, char *out) {
    if (cp < 0x80) {
        out[0] = (char)cp;
        out[1] = 0;
    } else if (cp < 0x800) {
        out[0] = (char)(0xC0 | cp >> 6);
        out[1] = (char)(0x80 | (cp & 0x3F));
        out[2] = 0;
    } else {
        out[0] = (char)(0xE0 | cp >> 12);
        out[1] = (char)(0x80 | (cp >> 6 & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        out[3] = 0;
    }
}

void page_text_print(const Charactron *ctx, FILE *out) {
    SDL_Surface *canvas = charactron_canvas(ctx);
    int columns = charactron_columns(ctx), rows = charactron_rows(ctx);
    SDL_LockSurface(canvas);
    char *line = (char *)malloc((size_t)columns * 4 + 1);
    for (int row = 0; line != NULL && row < rows; row++) {
        size_t used = 0, kept = 0;
        for (int column = 0; column < columns; column++) {
            Sint32 g = page_text_cell(canvas, column, row);
            if (g >= 0x10000)
                continue; /* the right half of a wide glyph */
            char bytes[4] = {' ', 0};
            /* A control's own cell (a glyph the font may draw for it) reads
             * as a space, as do cells drawn with no glyph code. */
            if (g >= 0x20)
                page_text_utf8((Uint32)g, bytes);
            size_t size = strlen(bytes);
            memcpy(line + used, bytes, size);
            used += size;
            if (g > 0x20)
                kept = used;
        }
        line[kept] = 0;
        fprintf(out, "%s\n", line);
    }
    free(line);
    SDL_UnlockSurface(canvas);
}
