/* The caption drawn over the last row of the page (status_line.h). */
#include "app/window/status_line.h"

#include <stdio.h>
#include <string.h>

#include "app/window/caption.h"

/* Whether a frame shown at now carries the line. */
static int status_line_due(const StatusLine *line, Uint32 now) {
    return (line->enabled && now - line->changed < STATUS_LINE_MS) ||
           (line->held && now - line->held_from < line->held_ms);
}

int status_line_update(StatusLine *line, const char *caption, Uint32 now) {
    if (!line->enabled && !line->held) {
        line->drawn = 0;
        return 0;
    }
    if (strcmp(line->caption, caption) != 0) {
        snprintf(line->caption, sizeof line->caption, "%s", caption);
        line->changed = now;
    }
    line->drawn = status_line_due(line, now);
    return line->drawn && !line->never;
}

void status_line_hold(StatusLine *line, Uint32 now, Uint32 ms) {
    line->held = ms > 0;
    line->held_from = now;
    line->held_ms = ms;
}

int status_line_expired(const StatusLine *line, Uint32 now) {
    return line->drawn && !status_line_due(line, now);
}

/* The next character of well-formed UTF-8 (caption_repair makes it so);
 * one beyond the font's plane is drawn as U+FFFD. */
static Sint32 status_next(const Uint8 *text, Uint32 *pos) {
    Uint8 lead = text[*pos];
    int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    Sint32 cp = size == 1 ? lead : lead & (0x7F >> size);
    for (int i = 1; i < size; i++)
        cp = cp << 6 | (text[*pos + i] & 0x3F);
    *pos += (Uint32)size;
    return cp > 0xFFFF ? 0xFFFD : cp;
}

static int status_cells(const Charactron *ctx, Sint32 cp) {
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
