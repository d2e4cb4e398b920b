/* The caption drawn over the last row of the page (status_line.h). */
#include "app/window/status_line.h"

#include <stdio.h>
#include <string.h>

#include "app/window/caption.h"

// While the line is neither enabled nor held, the caption isn't recorded, so one that differs from
// the stored text still counts as a change, with its full time, once the line is drawn again.
int status_line_update(StatusLine *line, const char *caption, Uint32 now) {
    if (!line->enabled && !line->held) {
        line->drawn = 0;
        return 0;
    }
    if (strcmp(line->caption, caption) != 0) {
        snprintf(line->caption, sizeof line->caption, "%s", caption);
        line->changed = now;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms. Holding doesn't restart the time, so a caption held past it goes at the first update
    // after release.
    line->drawn = line->held || now - line->changed < STATUS_LINE_MS;
    return line->drawn;
}

void status_line_notice(StatusLine *line, const char *text, Uint32 now) {
    snprintf(line->notice, sizeof line->notice, "%s", text);
    line->noticed = now;
}

// Decides for the coming frame and records the answer for status_line_expired. A notice past its
// time is erased, so it can't come due again after the ticks wrap. The result points into line,
// and the next status_line_notice overwrites it.
const char *status_line_notice_due(StatusLine *line, Uint32 now) {
    line->notice_drawn = line->notice[0] && now - line->noticed < STATUS_NOTICE_MS;
    if (!line->notice_drawn)
        line->notice[0] = '\0';
    return line->notice_drawn ? line->notice : NULL;
}

// Reads the flags left by the last update, so it keeps returning 1 until another frame is decided.
int status_line_expired(const StatusLine *line, Uint32 now) {
    return (line->drawn && !line->held && now - line->changed >= STATUS_LINE_MS) ||
           (line->notice_drawn && now - line->noticed >= STATUS_NOTICE_MS);
}

/* The next character of well-formed UTF-8 (caption_repair makes it so);
 * one beyond the font's plane is drawn as U+FFFD. */
static Sint32 status_next(const Uint8 *text, Uint32 *pos) {
    Uint8 lead = text[*pos];
    int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the lead byte's payload bits. For E2 80 A6, size is 3 and the mask 0x0F,
    // giving 2, then 0x80, then 0x2026.
    Sint32 cp = size == 1 ? lead : lead & (0x7F >> size);
    for (int i = 1; i < size; i++)
        cp = cp << 6 | (text[*pos + i] & 0x3F);
    *pos += (Uint32)size;
    return cp > 0xFFFF ? 0xFFFD : cp;
}

static int status_cells(const Charactron *ctx, Sint32 cp) {
    // The table has one bit per code point, lowest bit first: 0x4E00 is bit 0 of byte 0x9C0.
    // status_next's limit of 0xFFFF bounds the index.
    return charactron_font(ctx)[CHARACTRON_WIDE_TABLE + (cp >> 3)] & (1 << (cp & 7)) ? 2 : 1;
}

/* Where the caption's text starts so that its end fits in the row with an
 * ellipsis before it; 0 when all of it fits. */
static Uint32 status_start(const Charactron *ctx, const Uint8 *text, Uint32 length) {
    Uint32 pos = 0, width = 0;
    while (pos < length)
        width += status_cells(ctx, status_next(text, &pos));
    Uint32 columns = (Uint32)charactron_columns(ctx);
    if (width <= columns)
        return 0;
    Uint32 start = 0;
    pos = 0;
    // One column is kept for the ellipsis: with 12 single cells in 10 columns, three characters go
    // and nine stay.
    while (pos < length && width > columns - 1) {
        width -= status_cells(ctx, status_next(text, &pos));
        start = pos;
    }
    return start;
}

void status_line_draw(Charactron *ctx, const char *caption) {
    SDL_Color ink = charactron_getcolor(ctx, 1);
    SDL_Color paper = charactron_getcolor(ctx, 0);
    int last = charactron_status_row(ctx);
    charactron_fill_row(ctx, last, 1);

    charactron_start_row(ctx, last);
    // Colour 1 becomes paper only after the row is filled with it; ink is put back at the end for
    // later drawing.
    charactron_setcolor(ctx, 1, paper);
    char shown[STATUS_LINE_TEXT];
    caption_repair(caption, shown, sizeof shown);
    const Uint8 *text = (const Uint8 *)shown;
    Uint32 length = (Uint32)strlen(shown);
    Uint32 pos = status_start(ctx, text, length);
    if (pos > 0)
        charactron_putc(ctx, 0x2026);
    while (pos < length)
        if (charactron_putc(ctx, status_next(text, &pos)) < 0)
            break;
    charactron_setcolor(ctx, 1, ink);
}

/* The bytes of text that fill one row of columns cells from pos, broken
 * after the last space that fits when the rest does not. */
static Uint32 status_row_end(const Charactron *ctx, const Uint8 *text, Uint32 pos, Uint32 length,
                             int columns) {
    Uint32 at = pos, space = 0;
    int width = 0;
    while (at < length) {
        Uint32 next = at;
        width += status_cells(ctx, status_next(text, &next));
        // With 7 columns, "ab cd ef" overflows at f and breaks at 6, after the second space. A
        // word longer than the row is split where it overflows.
        if (width > columns)
            return space > pos ? space : at;
        if (text[at] == ' ')
            space = next;
        at = next;
    }
    return at;
}

/* The text of one row, inverted, from the start of row. */
static void status_put_row(Charactron *ctx, int row, const Uint8 *text, Uint32 from, Uint32 to,
                           int cut) {
    SDL_Color ink = charactron_getcolor(ctx, 1);
    SDL_Color paper = charactron_getcolor(ctx, 0);
    charactron_fill_row(ctx, row, 1);
    charactron_start_row(ctx, row);
    charactron_setcolor(ctx, 1, paper);
    Uint32 pos = from;
    while (pos < to) {
        Uint32 next = pos;
        Sint32 cp = status_next(text, &next);
        // The ellipsis replaces the row's last character, so it needs no extra cell.
        if (cut && next >= to)
            cp = 0x2026;
        if (charactron_putc(ctx, cp) < 0)
            break;
        pos = next;
    }
    charactron_setcolor(ctx, 1, ink);
}

int status_line_draw_notice(Charactron *ctx, const char *text, int above) {
    char shown[STATUS_LINE_TEXT];
    caption_repair(text, shown, sizeof shown);
    const Uint8 *bytes = (const Uint8 *)shown;
    Uint32 length = (Uint32)strlen(shown);
    int columns = charactron_columns(ctx), grid = charactron_rows(ctx);
    int most = grid / 2 > 0 ? grid / 2 : 1;
    Uint32 starts[STATUS_LINE_TEXT / 2 + 1];
    int count = 0;
    for (Uint32 pos = 0; pos < length && count < most; count++) {
        starts[count] = pos;
        pos = status_row_end(ctx, bytes, pos, length, columns);
        // Skipped spaces keep the next row from starting with one, and trailing spaces from
        // counting as text cut off.
        while (pos < length && bytes[pos] == ' ')
            pos++;
        starts[count + 1] = pos;
    }
    // Empty text leaves starts unset, hence the test of count first.
    int cut = count > 0 && starts[count] < length;
    int bottom = charactron_status_row(ctx) - (above ? 1 : 0);
    // Rows end at bottom: with status row 24, above set and three rows, they are 21, 22 and 23.
    for (int i = 0; i < count && bottom - (count - 1) + i >= 0; i++)
        status_put_row(ctx, bottom - (count - 1) + i, bytes, starts[i], starts[i + 1],
                       cut && i == count - 1);
    return count;
}
