/*
 * Builds a font whose glyphs spell out their own codes, opens grids that use it, and decodes
 * canvas pixels back into text. make_readable_font writes each code into pixel rows and read_cell
 * reverses that, so the two must change together. Tests open a Grid with grid_open, lay text out
 * over a span_over view, read it with grid_lines or grid_cell, and finish with grid_close.
 */
#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

bool readable_wide(Uint32 cp) {
    return (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xFF01 && cp <= 0xFF60);
}

std::vector<Uint8> make_readable_font() {
    std::vector<Uint8> font(CHARACTRON_FONT_SIZE, 0);
    for (Uint32 cp = 0; cp <= 0xFFFF; ++cp) {
        if (readable_wide(cp))
            font[CHARACTRON_WIDE_TABLE + (cp >> 3)] |= 1 << (cp & 7);
        // Every code point is marked present.
        font[CHARACTRON_PRESENCE_TABLE + (cp >> 3)] |= 1 << (cp & 7);
    }
    // Codes from 0x10000 up are the right halves of wide glyphs; read_cell shows them as "+".
    for (Uint32 g = 0; g <= 0x1FFFF; ++g) {
        // The sheet holds 256 glyphs across, 16 pixel rows each: U+4E00 starts 0x4E * 16 = 1248
        // rows down, in byte column 0.
        Uint8 *cell = &font[CHARACTRON_SHEET + (g >> 8) * 16 * CHARACTRON_SHEET_PITCH + (g & 0xFF)];
        for (int r = 0; r < 16; ++r) {
            Uint8 ink = 0;
            if (r < 3)
                ink = (g >> (8 * r)) & 0xFF;
            else if (r == 15)
                ink = 0xFF;
            // A 0 bit in the sheet is ink, hence the inversion: row 0 of "a" (0x61) is stored as
            // 0x9E.
            cell[r * CHARACTRON_SHEET_PITCH] = (Uint8)~ink;
        }
    }
    return font;
}

// Smallest display size whose 3/2 holds exactly the wanted number of cells.
int display_size(int cells, int cell) {
    // For 10 cells of 8 pixels this stops at 54, as 54 * 3 / 2 = 81 holds ten and 53 gives 79,
    // only nine.
    int size = 1;
    while (size * 3 / 2 / cell < cells)
        ++size;
    return size;
}

bool is_ink(const SDL_Surface *s, int x, int y) {
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 pixel = 0;
    memcpy(&pixel, p, s->format->BytesPerPixel);
    // Ink must be black for the grid to be readable.
    return pixel == SDL_MapRGB(s->format, 0, 0, 0);
}

std::string utf8(Uint32 cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// Reads pixels directly, so the caller holds the surface lock.
std::string read_cell(const SDL_Surface *canvas, int column, int row) {
    int x0 = column * CHARACTRON_CELL_W, y0 = row * CHARACTRON_CELL_H;
    int marker = 0;
    for (int i = 0; i < 8; ++i)
        marker += is_ink(canvas, x0 + i, y0 + 15);
    if (marker == 0)
        return " ";
    if (marker != 8)
        return "?";
    Uint32 g = 0;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i)
            if (is_ink(canvas, x0 + i, y0 + r))
                g |= (Uint32)(0x80 >> i) << (8 * r);
    // Bit 16 is the rightmost pixel of row 2.
    if (g & 0x10000)
        return "+";
    return utf8(g);
}

} // namespace

const std::vector<Uint8> &readable_font() {
    static const std::vector<Uint8> font = make_readable_font();
    return font;
}

SDL_Surface *grid_display(int columns, int rows) {
    int w = display_size(columns, CHARACTRON_CELL_W);
    int h = display_size(rows, CHARACTRON_CELL_H);
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

Grid grid_open(const Uint8 *font, int columns, int rows) {
    Grid grid;
    grid.display = grid_display(columns, rows);
    EXPECT_NE(grid.display, nullptr) << SDL_GetError();
    if (grid.display == nullptr)
        return grid;
    grid.ctx = charactron_open(font, grid.display);
    EXPECT_NE(grid.ctx, nullptr);
    if (grid.ctx != nullptr) {
        EXPECT_EQ(grid.ctx->columns, columns);
        EXPECT_EQ(grid.ctx->rows, rows);
    }
    return grid;
}

// Also releases a display whose context failed to open.
void grid_close(Grid &grid) {
    charactron_free(grid.ctx);
    if (grid.display != nullptr)
        SDL_FreeSurface(grid.display);
    grid = Grid();
}

std::vector<std::string> grid_lines(const Charactron *ctx) {
    std::vector<std::string> lines;
    SDL_LockSurface(ctx->canvas);
    for (int row = 0; row < ctx->rows; ++row) {
        std::string line;
        for (int column = 0; column < ctx->columns; ++column)
            line += read_cell(ctx->canvas, column, row);
        // On a blank line npos + 1 wraps to 0, which erases everything.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    SDL_UnlockSurface(ctx->canvas);
    return lines;
}

std::string grid_cell(const Charactron *ctx, int column, int row) {
    SDL_LockSurface(ctx->canvas);
    std::string cell = read_cell(ctx->canvas, column, row);
    SDL_UnlockSurface(ctx->canvas);
    return cell;
}

// The span borrows the string's bytes, so the string must outlive it.
SDL_MemSpan span_over(const std::string &text) {
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    return span;
}
