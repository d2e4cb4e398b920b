/* Reflow's soft breaks: which line breaks of a text lie inside paragraphs.
 *
 * Lines end at a line feed, a carriage return and line feed, or a carriage
 * return alone. A break between two lines stays hard when
 *   - the line before it or the line after it is blank (nothing but white
 *     space: spaces, tabs, form feeds, U+3000);
 *   - the line after it starts with white space (an indented paragraph,
 *     verse, a table);
 *   - the first word of the line after it would have fitted on the line
 *     before it within the text's wrap width (a short line its author ended:
 *     a heading, verse, a signature);
 * and is soft otherwise, read as a space, or as nothing between two CJK
 * characters. The first word is the run of characters up to white space or
 * CJK, or a CJK character alone; widths are cells as the layout counts them,
 * a tab one cell. A line of more than REFLOW_REACH bytes is long: it is never
 * blank and counts wider than any wrap width.
 *
 * The wrap width is measured from the breaks that the first two rules leave
 * open (the candidates) among the lines that start in the first
 * REFLOW_SAMPLE bytes: the least width that all but one in a hundred of the
 * lines before them keep within. The text is hard-wrapped when there are at
 * least REFLOW_FEWEST of those breaks, at least half of them are soft at that
 * width, and the median of those lines is at least three quarters of it;
 * otherwise no break is soft (a text of one paragraph a line, or verse, is
 * shown as it is). */
#include "text_engine/charactron_record.h"
#include "text_engine/reflow_breaks.h"

#include <stdlib.h>
#include <string.h>

#include "text_engine/font_bits.h"
#include "text_engine/utf8_lead.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"

#define REFLOW_SAMPLE (512u << 10)
#define REFLOW_POLL_STEP (256u << 10)
/* Fewer candidates tell nothing: one full line before a line that is not
 * indented is in any text. */
#define REFLOW_FEWEST 4

/* What the rules read of a line. */
typedef struct ReflowLine {
    Uint32 start;
    Uint32 stop; /* where its text ends: at its break, the CR of a CR LF, or the text's end */
    int is_long;
    int blank;
    int indented;
    int first_cjk;
    Sint32 first_word; /* cells, at most REFLOW_WIDEST + 1 */
} ReflowLine;

typedef struct ReflowText {
    const Uint8 *font;
    const Uint8 *bytes;
    Uint32 length;
} ReflowText;

int reflow_is_cjk(Sint32 cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x9FFF) ||
           (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xAC00 && cp <= 0xD7FF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

static int reflow_white(Sint32 cp) {
    return cp == ' ' || cp == '\t' || cp == '\f' || cp == 0x3000;
}

static Sint32 reflow_cells(const Uint8 *font, Sint32 cp) {
    if (cp < 32)
        return 1;
    return font_is_wide(font, cp) ? 2 : 1;
}

static int reflow_break_byte(Uint8 byte) {
    return byte == '\n' || byte == '\r';
}

/* The first line feed or carriage return at or after from and before end,
 * or end. */
static Uint32 reflow_next_break_byte(const Uint8 *bytes, Uint32 from, Uint32 end) {
    const Uint8 *lf = (const Uint8 *)memchr(bytes + from, '\n', end - from);
    Uint32 until = lf ? (Uint32)(lf - bytes) : end;
    const Uint8 *cr = (const Uint8 *)memchr(bytes + from, '\r', until - from);
    return cr ? (Uint32)(cr - bytes) : until;
}

/* The last byte of the break that a line whose text stops at stop ends with
 * (stop itself, or the line feed after the CR there), or length. */
static Uint32 reflow_break_of(const ReflowText *text, Uint32 stop) {
    if (stop < text->length && text->bytes[stop] == '\r' && stop + 1 < text->length &&
        text->bytes[stop + 1] == '\n')
        return stop + 1;
    return stop;
}

/* reflow_read_line for a line of printable ASCII and spaces ended by a break
 * (most lines of most books), found with two runs over its bytes, its width
 * its length into *width. Returns 0 when the line is another. */
static int reflow_read_plain_line(const ReflowText *text, Uint32 start, ReflowLine *line,
                                  Sint32 *width) {
    const Uint8 *bytes = text->bytes;
    Uint32 end = start + REFLOW_REACH < text->length ? start + REFLOW_REACH : text->length;
    Uint32 stop = start + utf8_ascii_run(bytes, start, end, ' ' - 1);
    if (stop == end || (bytes[stop] != '\n' && bytes[stop] != '\r') ||
        !font_ascii_narrow(text->font))
        return 0;
    Uint32 word = utf8_ascii_run(bytes, start, stop, ' ');
    Uint32 first = start;
    while (word == 0 && first < stop && bytes[first] == ' ')
        first++;
    line->start = start;
    line->stop = stop;
    line->is_long = 0;
    line->blank = first == stop;
    line->indented = first > start && !line->blank;
    line->first_cjk = 0;
    line->first_word = (Sint32)word;
    *width = (Sint32)(stop - start <= REFLOW_WIDEST ? stop - start : REFLOW_WIDEST + 1);
    return 1;
}

/* The line from start (a line's first byte, at most length), read as far as
 * the rules need: where its text stops, whether it is long, blank or
 * indented, and its first word. */
static void reflow_read_line(const ReflowText *text, Uint32 start, ReflowLine *line) {
    const Uint8 *bytes = text->bytes;
    Uint32 reach = text->length - start > REFLOW_REACH ? start + REFLOW_REACH + 1 : text->length;
    line->start = start;
    line->stop = reflow_next_break_byte(bytes, start, reach);
    line->is_long = line->stop == reach && reach < text->length;
    line->indented = 0;
    line->first_cjk = 0;
    line->first_word = 0;
    Uint32 pos = start;
    Sint32 cp;
    while ((cp = utf8_next_inline(bytes, &pos, line->stop)) >= 0 && reflow_white(cp))
        line->indented = 1;
    line->blank = cp < 0 && !line->is_long;
    if (line->blank || line->indented)
        return;
    line->first_cjk = reflow_is_cjk(cp);
    Sint32 word = reflow_cells(text->font, cp);
    while (!line->first_cjk && word <= REFLOW_WIDEST) {
        Uint32 cap = pos + REFLOW_WIDEST < line->stop ? pos + REFLOW_WIDEST : line->stop;
        Uint32 run = utf8_ascii_run(bytes, pos, cap, ' ');
        pos += run;
        word += (Sint32)run;
        Uint32 at = pos;
        cp = utf8_next_inline(bytes, &at, line->stop);
        if (cp < 0 || reflow_white(cp) || reflow_is_cjk(cp))
            break;
        pos = at;
        word += reflow_cells(text->font, cp);
    }
    line->first_word = word <= REFLOW_WIDEST ? word : REFLOW_WIDEST + 1;
}

/* The width in cells of the text [start, stop), at most REFLOW_WIDEST + 1. */
static Sint32 reflow_width(const ReflowText *text, Uint32 start, Uint32 stop) {
    const Uint8 *bytes = text->bytes;
    Uint32 pos = start;
    Sint32 width = 0;
    while (width <= REFLOW_WIDEST) {
        Uint32 cap = pos + REFLOW_WIDEST < stop ? pos + REFLOW_WIDEST : stop;
        Uint32 run = utf8_ascii_run(bytes, pos, cap, ' ' - 1);
        pos += run;
        width += (Sint32)run;
        Sint32 cp = utf8_next_inline(bytes, &pos, stop);
        if (cp < 0)
            break;
        width += reflow_cells(text->font, cp);
    }
    return width <= REFLOW_WIDEST ? width : REFLOW_WIDEST + 1;
}

/* The code point that ends the text [start, stop), or -1 when its last
 * bytes are none the scanner returns (a dropped character, malformed bytes). */
static Sint32 reflow_last_cp(const ReflowText *text, Uint32 start, Uint32 stop) {
    for (Uint32 back = 1; back <= 4 && back <= stop - start; back++) {
        Uint32 pos = stop - back;
        if (utf8_is_continuation(text->bytes[pos]))
            continue;
        Sint32 cp = utf8_next(text->bytes, &pos, stop);
        return pos == stop ? cp : -1;
    }
    return -1;
}

/* Whether the line [start, stop) holds nothing but white space. */
static int reflow_blank(const ReflowText *text, Uint32 start, Uint32 stop) {
    Uint32 pos = start;
    Sint32 cp;
    while ((cp = utf8_next_inline(text->bytes, &pos, stop)) >= 0)
        if (!reflow_white(cp))
            return 0;
    return 1;
}

/* For a break left open by the rules of blank lines and white space: the
 * line before it, whose text is [start, stop), and the line after it. The
 * width of the line before and what it takes with the next first word. */
typedef struct ReflowFit {
    Sint32 width;
    Sint32 fit;
    int joined;
} ReflowFit;

static ReflowFit reflow_fit(const ReflowText *text, Uint32 start, Uint32 stop, int is_long,
                            const ReflowLine *next) {
    ReflowFit fit;
    fit.width = is_long ? REFLOW_WIDEST + 1 : reflow_width(text, start, stop);
    fit.joined = next->first_cjk && reflow_is_cjk(reflow_last_cp(text, start, stop));
    Sint32 needed = fit.width + !fit.joined + next->first_word;
    fit.fit = needed <= REFLOW_WIDEST ? needed : REFLOW_WIDEST + 1;
    return fit;
}

/* reflow_break_kind with the scanner's warnings silenced. */
static int reflow_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length, Sint32 wrap,
                       Uint32 at) {
    ReflowText text = {font, bytes, length};
    ReflowLine next;
    reflow_read_line(&text, at + 1, &next);
    if (next.blank || next.indented)
        return REFLOW_HARD;
    Uint32 stop = bytes[at] == '\n' && at > 0 && bytes[at - 1] == '\r' ? at - 1 : at;
    Uint32 low = stop > REFLOW_REACH ? stop - REFLOW_REACH : 0, start = stop;
    while (start > low && !reflow_break_byte(bytes[start - 1]))
        start--;
    int is_long = start == low && low > 0 && !reflow_break_byte(bytes[start - 1]);
    if (!is_long && reflow_blank(&text, start, stop))
        return REFLOW_HARD;
    ReflowFit fit = reflow_fit(&text, start, stop, is_long, &next);
    if (fit.fit <= wrap)
        return REFLOW_HARD;
    return fit.joined ? REFLOW_JOINED : REFLOW_SPACE;
}

int reflow_break_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length, Sint32 wrap,
                      Uint32 at) {
    utf8_warnings_silence();
    int kind = reflow_kind(font, bytes, length, wrap, at);
    utf8_warnings_unsilence();
    return kind;
}

/* A candidate of the sample: the width of the line before it, and that with
 * the space (if any) and the next first word. */
typedef struct ReflowCandidate {
    Uint16 width;
    Uint16 fit;
} ReflowCandidate;

/* The wrap width of the sample's candidates, or 0 when they do not look
 * hard-wrapped. */
static Sint32 reflow_wrap_width(const ReflowCandidate *candidates, Uint32 count) {
    if (count < REFLOW_FEWEST)
        return 0;
    Uint32 widths[REFLOW_WIDEST + 2] = {0};
    for (Uint32 i = 0; i < count; i++)
        widths[candidates[i].width]++;
    Uint32 allowed = count / 100, within = 0, median = 0;
    Sint32 wrap = -1;
    for (Sint32 w = 0; w <= REFLOW_WIDEST && wrap < 0; w++) {
        within += widths[w];
        if (median == 0 && 2 * within >= count)
            median = (Uint32)w + 1;
        if (count - within <= allowed)
            wrap = w;
    }
    if (wrap < 2)
        return 0;
    Uint32 soft = 0;
    for (Uint32 i = 0; i < count; i++)
        soft += candidates[i].fit > wrap;
    if (2 * soft < count || 4 * (median - 1) < 3 * (Uint32)wrap)
        return 0;
    return wrap;
}

/* The candidates of the lines that start in the sample, into *candidates
 * (malloc'd). Returns their count, or -1 when memory runs out or the poll
 * abandons the measure. */
static Sint32 reflow_sample(const ReflowText *text, ReflowCandidate **candidates, PaginatePoll poll,
                            void *arg) {
    Uint32 count = 0, capacity = 0, polled = 0;
    ReflowCandidate *kept = NULL;
    ReflowLine lines[2];
    ReflowLine *line = &lines[0], *next = &lines[1];
    Sint32 widths[2], *width = &widths[0], *next_width = &widths[1];
    if (!reflow_read_plain_line(text, 0, line, width)) {
        reflow_read_line(text, 0, line);
        *width = -1;
    }
    for (;;) {
        if (line->is_long)
            line->stop = reflow_next_break_byte(text->bytes, line->stop, text->length);
        Uint32 brk = reflow_break_of(text, line->stop);
        if (brk >= text->length || line->start >= REFLOW_SAMPLE)
            break;
        if (!reflow_read_plain_line(text, brk + 1, next, next_width)) {
            reflow_read_line(text, brk + 1, next);
            *next_width = -1;
        }
        if (!line->blank && !next->blank && !next->indented) {
            if (count == capacity) {
                capacity = capacity ? capacity * 2 : 256;
                ReflowCandidate *grown =
                    (ReflowCandidate *)realloc(kept, (size_t)capacity * sizeof(ReflowCandidate));
                if (grown == NULL) {
                    free(kept);
                    return -1;
                }
                kept = grown;
            }
            ReflowFit fit;
            if (*width >= 0) {
                /* Printable ASCII: its last character is not CJK. */
                fit.width = *width;
                fit.fit = *width + 1 + next->first_word;
                fit.fit = fit.fit <= REFLOW_WIDEST ? fit.fit : REFLOW_WIDEST + 1;
            } else {
                fit = reflow_fit(text, line->start, line->stop, line->is_long, next);
            }
            kept[count].width = (Uint16)fit.width;
            kept[count].fit = (Uint16)fit.fit;
            count++;
        }
        ReflowLine *done = line;
        line = next;
        next = done;
        Sint32 *done_width = width;
        width = next_width;
        next_width = done_width;
        if (poll && line->start - polled >= REFLOW_POLL_STEP) {
            polled = line->start;
            if (poll(arg, (Sint32)line->start, (Sint32)text->length)) {
                free(kept);
                return -1;
            }
        }
    }
    *candidates = kept;
    return (Sint32)count;
}

ReflowBreaks *reflow_measure(const Charactron *ctx, const SDL_MemSpan *span, PaginatePoll poll,
                             void *arg) {
    ReflowBreaks *breaks = (ReflowBreaks *)calloc(1, sizeof *breaks);
    if (breaks == NULL)
        return NULL;
    Sint32 length = span->length > 0 ? span->length : 0;
    breaks->length = length;
    if (length == 0)
        return breaks;
    ReflowText text = {ctx->font, span->data, (Uint32)length};
    ReflowCandidate *candidates = NULL;
    utf8_warnings_silence();
    Sint32 count = reflow_sample(&text, &candidates, poll, arg);
    utf8_warnings_unsilence();
    if (count < 0) {
        free(breaks);
        return NULL;
    }
    breaks->wrap = reflow_wrap_width(candidates, (Uint32)count);
    free(candidates);
    return breaks;
}

void reflow_free(ReflowBreaks *breaks) {
    free(breaks);
}
