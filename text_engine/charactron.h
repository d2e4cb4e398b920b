/* The text engine: a character grid of 8 x 16 cells drawn from a mapped
 * bitmap font, the UTF-8 scanner, text runs, page layout and pagination. */
#ifndef CHARACTRON_H
#define CHARACTRON_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"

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

#define CHARACTRON_DRAW 0x80000000u

typedef struct Charactron {
    const Uint8 *font;    /* not owned */
    SDL_Surface *glyphs;  /* 1-bit sheet over the font bytes; palette entry 0 is the ink */
    SDL_Surface *canvas;  /* 3/2 of the display, in its format */
    SDL_Surface *display; /* not owned */
    Sint8 direction;      /* 0 left to right, -1 right to left */
    Sint8 cells_left;
    Sint16 column;
    Sint16 row;
    Sint16 columns;
    Sint16 rows;
    Uint32 paper; /* pixel value in the canvas format */
    Uint32 flags;
    /* Made on first use by the direct drawing and present paths: the canvas
     * pixel of the sheet's ink, keyed by the palette entry it was mapped from,
     * and the tables of the 2/3 scale onto the display. */
    Uint32 ink_key; /* palette entry 0 as 0x01BBGGRR; 0 until mapped */
    Uint32 ink_pixel;
    struct PresentPlan *present_plan;
} Charactron;

/* The character grid. */
Charactron *charactron_open(const Uint8 *font, SDL_Surface *display);
void charactron_free(Charactron *ctx);
int charactron_setcolor(Charactron *ctx, int which, SDL_Color color);
int charactron_putc(Charactron *ctx, Sint32 cp);
int charactron_newline(Charactron *ctx);
int charactron_clear(Charactron *ctx);
void charactron_present(Charactron *ctx);
SDL_Rect charactron_glyphrect(Uint32 glyph);
SDL_Rect charactron_cursorrect(const Charactron *ctx);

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

/* Pagination that asks poll(arg, offset reached, length) now and then; a
 * non-zero answer abandons it, and it returns null. */
typedef int (*PaginatePoll)(void *arg, Sint32 offset, Sint32 length);
Sint32 *paginate_polled(Charactron *ctx, const SDL_MemSpan *span, PaginatePoll poll, void *arg);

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

/* Pagination of a text that is still being written, in steps, as designed
 * (no reflow, whose reading of a break looks past it): each step lays out
 * the pages of the bytes written so far that the bytes still to come cannot
 * change (a page that reaches the end of what is written waits for more),
 * each exactly as paginate_polled lays it out over the whole text, which
 * the last step is given. paginate_step returns -1 once memory has run out
 * or poll abandoned the pagination (paginate_finish then gives null), else
 * 0; paginate_finish gives the table as paginate_polled does and frees the
 * record. The grid's flags are as in paginate_polled from paginate_start to
 * paginate_finish. */
typedef struct PaginateSteps PaginateSteps;
PaginateSteps *paginate_start(Charactron *ctx, PaginatePoll poll, void *arg);
int paginate_step(PaginateSteps *steps, const SDL_MemSpan *written, int last);
Sint32 *paginate_finish(PaginateSteps *steps);

#endif
