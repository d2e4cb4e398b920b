/* The text engine: a character grid of 8 x 16 cells drawn from a mapped
 * bitmap font, the UTF-8 scanner, text runs, page layout and pagination. */
#ifndef CHARACTRON_H
#define CHARACTRON_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/pagination.h"

/* unifont.bin, read in place:
 *   offset      0  8,192 bytes      wide table, one bit per U+0000..U+FFFF
 *   offset  8,192  8,192 bytes      presence table, same addressing
 *   offset 16,384  8,192 rows x 256 glyph sheet, 1 bit per pixel, 0 = ink
 * Code point cp is bit (1 << (cp & 7)) of byte cp >> 3 in either table.
 * Glyph code g (0..0x1FFFF) is the byte column g & 0xFF of the 16 sheet rows
 * from (g >> 8) * 16; the right half of wide glyph cp is g = cp ^ 0x10000. */
#define CHARACTRON_FONT_SIZE 2113536
#define CHARACTRON_WIDE_TABLE 0
#define CHARACTRON_PRESENCE_TABLE 8192
#define CHARACTRON_SHEET 16384
#define CHARACTRON_SHEET_PITCH 256
#define CHARACTRON_SHEET_ROWS 8192
#define CHARACTRON_CELL_W 8
#define CHARACTRON_CELL_H 16

/* The engine's record, text_engine/charactron_record.h: callers outside the
 * engine hold it by pointer and reach it through the calls below. */
typedef struct Charactron Charactron;

/* The character grid. */
Charactron *charactron_open(const Uint8 *font, SDL_Surface *display);
/* Unifont's own pixels, each shown as size x size display pixels without
 * smoothing (size 1 to CHARACTRON_SIZE_MAX): the grid is as many whole cells
 * as the display holds, at most 127 a line (cells_left is 8-bit), and with
 * status set one row fewer, the row under the grid being kept for a line of
 * the program's own (charactron_status_row); what is left is a margin of
 * paper around it, centred. A display too small for 2 x 1 cells shows part
 * of them. Size 0 is charactron_open's grid, whatever status says. Prints
 * "Display is (C,R)" as charactron_open does. */
#define CHARACTRON_SIZE_MAX 8
Charactron *charactron_open_sized(const Uint8 *font, SDL_Surface *display, int size, int status);
/* The grid made anew for another display, size or status, with the colours,
 * the drawing flag and the direction kept; the canvas is all paper and the
 * cursor at the start. Says "Display is (C,R)" when the grid changed. 0, or
 * -1 with the context as it was. */
int charactron_regrid(Charactron *ctx, SDL_Surface *display, int size, int status);
/* The grid charactron_open_sized makes on a display of width x height. */
void charactron_grid_of(int width, int height, int size, int status, int *columns, int *rows);
void charactron_free(Charactron *ctx);
int charactron_setcolor(Charactron *ctx, int which, SDL_Color color);
int charactron_putc(Charactron *ctx, Sint32 cp);
int charactron_newline(Charactron *ctx);
int charactron_clear(Charactron *ctx);
void charactron_present(Charactron *ctx);
SDL_Rect charactron_glyphrect(Uint32 glyph);
SDL_Rect charactron_cursorrect(const Charactron *ctx);

/* The grid as callers outside the engine see it (charactron_access.cpp). */
int charactron_columns(const Charactron *ctx);
int charactron_rows(const Charactron *ctx);
/* The size of its cells on the display, 0 for the designed 2/3 picture. */
int charactron_size(const Charactron *ctx);
/* The canvas row a line of the program's own is drawn on (the caption where
 * no title bar shows it): the row under the grid where status kept one,
 * else the grid's last. */
int charactron_status_row(const Charactron *ctx);
/* A point of the display as the point of the canvas shown there (beyond
 * the canvas's edges for a point in the margin). */
void charactron_canvas_point(const Charactron *ctx, int x, int y, int *canvas_x, int *canvas_y);
/* The row the cursor is on, from 0. */
int charactron_row(const Charactron *ctx);
/* The font bytes the grid draws from, CHARACTRON_FONT_SIZE of them. */
const Uint8 *charactron_font(const Charactron *ctx);
/* The canvas the grid draws on (3/2 of the display), and the display it is
 * presented onto; a new display must have the size of the one the engine
 * was opened on. */
SDL_Surface *charactron_canvas(const Charactron *ctx);
SDL_Surface *charactron_display(const Charactron *ctx);
void charactron_set_display(Charactron *ctx, SDL_Surface *display);
/* The colour charactron_setcolor gave which (1 ink, 0 paper), as the canvas
 * shows it (the paper read back from the canvas's format). */
SDL_Color charactron_getcolor(const Charactron *ctx, int which);
/* Row row of the canvas filled with the ink (which 1) or the paper (0), for
 * a row drawn in inverted colours. */
void charactron_fill_row(Charactron *ctx, int row, int which);
/* The cursor at the start of row row, with the whole row ahead of it. */
void charactron_start_row(Charactron *ctx, int row);
/* The cells charactron_putc gives cp, measured without drawing or moving. */
int charactron_cells(const Charactron *ctx, Sint32 cp);
/* Drawing on, or off: measuring mode, in which every grid operation moves
 * the cursor and counts cells as when drawing, but touches no pixel. */
void charactron_set_drawing(Charactron *ctx, int on);

/* What drawing changes besides pixels: drawing on or off, the cursor, and
 * the locks of the surfaces a blit holds while it runs. Saved before work
 * that may be cut short (a page read from a book whose file fails under
 * it) or that comes between two steps of pagination, and put back after
 * it; a surface locked since is unlocked. The fields are the engine's. */
#define CHARACTRON_SURFACES 4
typedef struct CharactronSaved {
    Uint32 flags;
    Sint16 column, row;
    Sint8 cells_left, direction;
    SDL_Surface *surfaces[CHARACTRON_SURFACES];
    Uint32 locked[CHARACTRON_SURFACES];
} CharactronSaved;

void charactron_save(const Charactron *ctx, CharactronSaved *saved);
void charactron_restore(Charactron *ctx, const CharactronSaved *saved);

/* The process-wide default font. */
const Uint8 *open_default_font(void);
void close_default_font(void);

/* The UTF-8 scanner: the next code point at or after *pos, or -1. */
Sint32 utf8_next(const Uint8 *bytes, Uint32 *pos, Uint32 end);

/* Text runs: put bytes [*pos, end) at the cursor; the cells used. */
int charactron_putrun(Charactron *ctx, const Uint8 *bytes, Uint32 *pos, Uint32 end);

/* Page layout and pagination. */
int layout_page(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end);
int layout_long_word(Charactron *ctx, const Uint8 *bytes, Uint32 *pos, Uint32 end);
Sint32 *paginate(Charactron *ctx, const SDL_MemSpan *span);

/* Pagination that asks a poll now and then: text_engine/pagination.h. */

/* Reflow of hard-wrapped text: a line break inside a paragraph is read as a
 * space (as nothing between two CJK characters), a tab as a space and a
 * carriage return not followed by a line feed as a line feed. What makes a
 * break soft is measured once per text with the grid's font (a few hundred
 * KiB from its start are read); pages are then laid out and paginated with
 * it, their offsets still into the text as it is, nothing copied and no
 * table of breaks kept. A null breaks is the designed layout, and so are the
 * breaks of a text that is not hard-wrapped (one paragraph a line, verse):
 * such a text is shown exactly as without reflow. reflow_measure returns
 * null when memory runs out or poll (which may be null) abandons it; it asks
 * poll as pagination does. */
typedef struct ReflowBreaks ReflowBreaks;
ReflowBreaks *reflow_measure(const Charactron *ctx, const SDL_MemSpan *span, PaginatePoll poll,
                             void *arg);
void reflow_free(ReflowBreaks *breaks);
int layout_page_reflow(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end,
                       const ReflowBreaks *breaks);
Sint32 *paginate_reflow(Charactron *ctx, const SDL_MemSpan *span, const ReflowBreaks *breaks,
                        PaginatePoll poll, void *arg);

#endif
