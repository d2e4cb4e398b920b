/* Reflow's soft breaks: which line breaks of a text lie inside paragraphs.
 *
 * Lines end at a line feed, a carriage return and line feed, or a carriage
 * return alone. A break between two lines stays hard when
 *   - the line before it or the line after it is blank (nothing but white
 *     space: spaces, tabs, form feeds, U+3000);
 *   - the line after it starts with white space (an indented paragraph,
 *     verse, a table);
 * and otherwise as the text's paragraphs are marked:
 *   - in a text whose paragraphs begin with an indent (Chinese with U+3000 or
 *     spaces, English with a first-line indent), every line after it goes on
 *     unless the line before ends short by far more than its lines vary
 *     (REFLOW_FAR times the variation, and a quarter of the wrap width at
 *     least): verse and headings among the paragraphs;
 *   - in any other, it stays hard when the first word of the line after it
 *     would have fitted on the line before within the wrap width and either
 *     the line before ends short by more than the variation, or the text has
 *     no blank lines between paragraphs either and the line before ends a
 *     sentence while the line after begins one; but it is soft, whatever
 *     the variation, when the line before ends no sentence and ends short by
 *     no more than far more than its lines vary (as above), and the line
 *     after goes on in lower case, as a sentence does.
 * A soft break reads as a space, or as nothing between two CJK characters
 * (in Chinese text, beside one).
 * The first word is the text up to white space or to the first place the
 * line-breaking rules allow a break beside a wide character (so a CJK line's
 * first word is a character with the punctuation that may not begin or end a
 * line, as a wrapper of Chinese text keeps it); widths are cells as the
 * layout counts them, a tab one cell. A line of more than REFLOW_REACH bytes
 * is long: it is never blank and counts wider than any wrap width.
 *
 * The cases that decided these rules:
 *   - a book wrapped at 36 Chinese characters whose lines end one or two
 *     characters short, to keep a comma or a quotation mark with the
 *     character before it: the next line's first character alone would have
 *     fitted on every such line, the character and its punctuation never;
 *   - English wrapped unevenly at about 70 columns (a typesetter's rule that
 *     spreads the short ends over the lines: "a thing I did" / "not
 *     ordinarily take"): ordinary lines end up to a dozen columns short with
 *     room for the next word, while verse, headings, lists and the lines of a
 *     letter end short by far more;
 *   - War and Peace, wrapped greedily at 72 with blank lines between its
 *     paragraphs, where many a paragraph's sentence ends at a line's end and
 *     the next begins with a capital: only a text without blank lines needs
 *     the sentences to tell its paragraphs apart;
 *   - the same paragraphs typeset at 70, where the variation is what all but
 *     one line in a thousand keep within, so that that one line
 *     ("\"Nothing is truer or" / "sadder. These gentlemen ...") ends shorter
 *     than the variation although its sentence goes on in lower case.
 *
 * The wrap width, the variation and how paragraphs are marked are measured
 * from the lines that start in the first REFLOW_SAMPLE bytes. The breaks that
 * the rules of blank lines and white space leave open are the candidates;
 * the wrap width is the least width that all but one in a hundred of the
 * lines before them keep within, the variation the most that all but one in
 * a thousand of those lines end short by (a quarter of the wrap width at
 * most). The paragraphs are indented when at least one non-blank line in
 * REFLOW_MARKS begins with white space, and marked by blank lines when at
 * least one line in REFLOW_MARKS is blank. The text is hard-wrapped when
 * there are at least REFLOW_FEWEST candidates, at least half of them are soft
 * by the rules above, and the median of their lines is at least three
 * quarters of the wrap width; otherwise no break is soft (a text of one
 * paragraph a line, or verse, keeps its lines). */
#include "text_engine/charactron_record.h"
#include "text_engine/reflow_breaks.h"

#include <stdlib.h>
#include <string.h>

#include "text_engine/font_bits.h"
#include "text_engine/line_break.h"
#include "text_engine/utf8_lead.h"
#include "text_engine/utf8_runs.h"
#include "text_engine/utf8_warnings.h"

#define REFLOW_SAMPLE (512u << 10)
#define REFLOW_POLL_STEP (256u << 10)
/* Fewer candidates tell nothing: one full line before a line that is not
 * indented is in any text. */
#define REFLOW_FEWEST 4
#define REFLOW_MARKS 50

/* What the rules read of a line. */
typedef struct ReflowLine {
    Uint32 start;
    Uint32 stop; /* where its text ends: at its break, the CR of a CR LF, or the text's end */
    int is_long;
    int blank;
    int indented;
    int first_cjk;
    int begins_sentence; /* with a capital letter, after any opening quotes */
    int goes_on;         /* with a lower-case letter, after any opening quotes */
    Sint32 first_word;   /* cells, at most REFLOW_WIDEST + 1 */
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

/* Quotation marks and brackets that may stand before a sentence's first
 * letter or after its last mark. */
static int reflow_quote(Sint32 cp) {
    return cp == '"' || cp == '\'' || cp == '(' || cp == ')' || cp == '[' || cp == ']' ||
           cp == 0x2018 || cp == 0x2019 || cp == 0x201C || cp == 0x201D || cp == 0x300C ||
           cp == 0x300D || cp == 0x300E || cp == 0x300F || cp == 0xFF08 || cp == 0xFF09;
}

static int reflow_sentence_mark(Sint32 cp) {
    return cp == '.' || cp == '!' || cp == '?' || cp == 0x3002 || cp == 0xFF01 || cp == 0xFF1F ||
           cp == 0xFF0E;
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
    Uint32 letter = first;
    while (letter < stop && reflow_quote(bytes[letter]))
        letter++;
    line->begins_sentence = letter < stop && bytes[letter] >= 'A' && bytes[letter] <= 'Z';
    line->goes_on = letter < stop && bytes[letter] >= 'a' && bytes[letter] <= 'z';
    *width = (Sint32)(stop - start <= REFLOW_WIDEST ? stop - start : REFLOW_WIDEST + 1);
    return 1;
}

/* The line from start (a line's first byte, at most length), read as far as
 * the rules need: where its text stops, whether it is long, blank or
 * indented, and its first word. */
/* The first word of a line from the code point cp that ends at pos: up to
 * white space, or to the first place the line-breaking rules allow a break
 * at beside a wide character; cells, at most REFLOW_WIDEST + 1. */
static Sint32 reflow_first_word(const ReflowText *text, Uint32 pos, Uint32 stop, Sint32 cp) {
    const LineBreakTables *tables = line_break_tables();
    LineBreakState rules;
    line_break_start(&rules);
    if (tables)
        line_break_next(tables, &rules, line_break_class(tables, cp));
    int wide = font_is_wide(text->font, cp);
    Sint32 word = reflow_cells(text->font, cp);
    while (word <= REFLOW_WIDEST) {
        if (!wide) {
            /* Printable ASCII breaks only at spaces. */
            Uint32 cap = pos + REFLOW_WIDEST < stop ? pos + REFLOW_WIDEST : stop;
            Uint32 run = utf8_ascii_run(text->bytes, pos, cap, ' ');
            if (run > 0 && tables)
                line_break_next(tables, &rules,
                                line_break_class(tables, text->bytes[pos + run - 1]));
            pos += run;
            word += (Sint32)run;
        }
        Uint32 at = pos;
        cp = utf8_next_inline(text->bytes, &at, stop);
        if (cp < 0 || reflow_white(cp))
            break;
        int next_wide = font_is_wide(text->font, cp);
        int rule = tables ? line_break_next(tables, &rules, line_break_class(tables, cp))
                          : LINE_BREAK_ALLOWED;
        if (rule != LINE_BREAK_NONE && (wide || next_wide))
            break;
        pos = at;
        wide = next_wide;
        word += reflow_cells(text->font, cp);
    }
    return word <= REFLOW_WIDEST ? word : REFLOW_WIDEST + 1;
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
    line->begins_sentence = 0;
    line->goes_on = 0;
    Uint32 pos = start;
    Sint32 cp;
    while ((cp = utf8_next_inline(bytes, &pos, line->stop)) >= 0 && reflow_white(cp))
        line->indented = 1;
    line->blank = cp < 0 && !line->is_long;
    if (line->blank || line->indented)
        return;
    line->first_cjk = reflow_is_cjk(cp);
    Uint32 letter = pos;
    Sint32 first = cp;
    while (reflow_quote(first) && first >= 0)
        first = utf8_next_inline(bytes, &letter, line->stop);
    line->begins_sentence = first >= 'A' && first <= 'Z';
    line->goes_on = first >= 'a' && first <= 'z';
    line->first_word = reflow_first_word(text, pos, line->stop, cp);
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

/* Whether the line [start, stop) ends a sentence: its last mark, before any
 * closing quotes, brackets and spaces, ends one. */
static int reflow_ends_sentence(const ReflowText *text, Uint32 start, Uint32 stop) {
    for (int k = 0; k < 8 && stop > start; k++) {
        Uint32 lead = stop - 1;
        while (lead > start && utf8_is_continuation(text->bytes[lead]))
            lead--;
        Uint32 pos = lead;
        Sint32 cp = utf8_next(text->bytes, &pos, stop);
        if (cp != ' ' && !reflow_quote(cp))
            return reflow_sentence_mark(cp);
        stop = lead;
    }
    return 0;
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

/* The rules for a break left open by those of blank lines and white space,
 * the line before it fit.width wide and ending a sentence or not. */
static int reflow_decide(const ReflowBreaks *breaks, const ReflowFit *fit, int ends_sentence,
                         const ReflowLine *next) {
    const Sint32 wrap = breaks->wrap;
    const Sint32 short_by = wrap > fit->width ? wrap - fit->width : 0;
    const Sint32 far_short =
        REFLOW_FAR * breaks->variation > wrap / 4 ? REFLOW_FAR * breaks->variation : wrap / 4;
    int hard;
    if (breaks->indented) {
        hard = short_by > far_short;
    } else {
        /* A sentence that goes on in lower case after a line that ends not
         * far short goes on, whatever the variation. */
        const int goes_on = next->goes_on && !ends_sentence && short_by <= far_short;
        hard = fit->fit <= wrap && !goes_on &&
               (short_by > breaks->variation ||
                (breaks->unmarked && ends_sentence && next->begins_sentence));
    }
    if (hard)
        return REFLOW_HARD;
    return fit->joined ? REFLOW_JOINED : REFLOW_SPACE;
}

/* reflow_break_kind with the scanner's warnings silenced. */
static int reflow_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                       const ReflowBreaks *breaks, Uint32 at) {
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
    /* In Chinese text a break beside a CJK character joins, whatever is on
     * its other side (an ASCII quotation mark, a digit). */
    if (breaks->chinese && !fit.joined &&
        (next.first_cjk || reflow_is_cjk(reflow_last_cp(&text, start, stop)))) {
        fit.joined = 1;
        fit.fit = fit.fit > 0 ? fit.fit - 1 : 0;
    }
    return reflow_decide(breaks, &fit, !is_long && reflow_ends_sentence(&text, start, stop), &next);
}

int reflow_break_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                      const ReflowBreaks *breaks, Uint32 at) {
    if (breaks->wrap <= 0)
        return REFLOW_HARD;
    utf8_warnings_silence();
    int kind = reflow_kind(font, bytes, length, breaks, at);
    utf8_warnings_unsilence();
    return kind;
}

int reflow_plain_break_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                            const ReflowBreaks *breaks, Uint32 start, Uint32 at) {
    int quick = reflow_plain_break_quick(bytes, length, breaks, start, at);
    if (quick >= 0)
        return quick;
    const Uint32 next = at + 1;
    /* The line after begins with a word of printable ASCII, and the line
     * before with a character: neither is blank or indented, and neither
     * side of the break is CJK. */
    if ((Uint8)(bytes[next] - 0x21) >= 0x7F - 0x21 || bytes[start] == ' ')
        return reflow_break_kind(font, bytes, length, breaks, at);
    ReflowFit fit;
    fit.width = at - start <= REFLOW_WIDEST ? (Sint32)(at - start) : REFLOW_WIDEST + 1;
    fit.joined = 0;
    ReflowLine after;
    /* The first word, up to white space or the end of its line. */
    Uint32 cap = length - next > REFLOW_WIDEST ? next + REFLOW_WIDEST : length;
    Uint32 word = utf8_ascii_run(bytes, next, cap, ' ');
    Uint32 end = next + word;
    if (end == cap ? cap < length : !(reflow_white(bytes[end]) || reflow_break_byte(bytes[end])))
        return reflow_break_kind(font, bytes, length, breaks, at);
    Sint32 needed = fit.width + 1 + (Sint32)word;
    fit.fit = needed <= REFLOW_WIDEST ? needed : REFLOW_WIDEST + 1;
    Uint32 letter = next;
    while (letter < end && reflow_quote(bytes[letter]))
        letter++;
    after.begins_sentence = letter < end && bytes[letter] >= 'A' && bytes[letter] <= 'Z';
    after.goes_on = letter < end && bytes[letter] >= 'a' && bytes[letter] <= 'z';
    ReflowText text = {font, bytes, length};
    return reflow_decide(breaks, &fit, reflow_ends_sentence(&text, start, at), &after);
}

/* A candidate of the sample: the line before it and what it takes with the
 * space (if any) and the next first word, whether the line ends a sentence
 * and the next begins one. */
typedef struct ReflowCandidate {
    ReflowFit fit;
    Uint8 ends_sentence;
    Uint8 begins_sentence;
    Uint8 goes_on;
} ReflowCandidate;

/* What the sample's lines tell. */
typedef struct ReflowSample {
    ReflowCandidate *candidates; /* malloc'd */
    Uint32 count;
    Uint32 lines, blank, indented;
} ReflowSample;

/* The wrap width, variation and marks of the sample into *breaks; the wrap
 * width 0 when its candidates do not look hard-wrapped. */
static void reflow_wrap_width(const ReflowSample *sample, ReflowBreaks *breaks) {
    const ReflowCandidate *candidates = sample->candidates;
    const Uint32 count = sample->count;
    breaks->wrap = 0;
    if (count < REFLOW_FEWEST)
        return;
    Uint32 widths[REFLOW_WIDEST + 2] = {0};
    for (Uint32 i = 0; i < count; i++)
        widths[candidates[i].fit.width]++;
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
        return;
    /* The variation: the most that all but one in a thousand end short by. */
    Uint32 rare = count / 1000, beyond = 0;
    Sint32 variation = wrap;
    while (variation > 0 && beyond + widths[wrap - variation] <= rare)
        beyond += widths[wrap - variation--];
    breaks->variation = variation < wrap / 4 ? variation : wrap / 4;
    const Uint32 nonblank = sample->lines - sample->blank;
    breaks->indented =
        sample->indented >= REFLOW_FEWEST && sample->indented * REFLOW_MARKS >= nonblank;
    breaks->unmarked = !breaks->indented && sample->blank * REFLOW_MARKS < sample->lines;
    breaks->wrap = wrap;
    Uint32 soft = 0;
    ReflowLine next;
    for (Uint32 i = 0; i < count; i++) {
        next.begins_sentence = candidates[i].begins_sentence;
        next.goes_on = candidates[i].goes_on;
        soft += reflow_decide(breaks, &candidates[i].fit, candidates[i].ends_sentence, &next) !=
                REFLOW_HARD;
    }
    if (2 * soft < count || 4 * (median - 1) < 3 * (Uint32)wrap)
        breaks->wrap = 0;
}

/* The candidates of the lines that start in the sample, into *candidates
 * (malloc'd). Returns their count, or -1 when memory runs out or the poll
 * abandons the measure. */
static Sint32 reflow_sample(const ReflowText *text, ReflowSample *sample, PaginatePoll poll,
                            void *arg) {
    Uint32 count = 0, capacity = 0, polled = 0;
    ReflowCandidate *kept = NULL;
    sample->lines = sample->blank = sample->indented = 0;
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
        sample->lines++;
        sample->blank += line->blank;
        sample->indented += line->indented;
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
                fit.joined = 0;
            } else {
                fit = reflow_fit(text, line->start, line->stop, line->is_long, next);
            }
            kept[count].fit = fit;
            kept[count].ends_sentence =
                !line->is_long && reflow_ends_sentence(text, line->start, line->stop);
            kept[count].begins_sentence = next->begins_sentence;
            kept[count].goes_on = (Uint8)next->goes_on;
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
    sample->candidates = kept;
    sample->count = count;
    return (Sint32)count;
}

/* The bytes of bits whose top bit is set, by adding them up in the word. */
static inline Uint32 reflow_bytes_set(Uint64 bits) {
    return (Uint32)(((bits >> 7) * 0x0101010101010101ull) >> 56);
}

/* Whether the three-byte sequences (CJK, most of them) of the first
 * REFLOW_SAMPLE / 8 bytes outnumber its Latin letters. */
static int reflow_chinese(const ReflowText *text) {
    Uint32 end = text->length < REFLOW_SAMPLE / 8 ? text->length : REFLOW_SAMPLE / 8;
    Uint32 wide = 0, letters = 0, i = 0;
    /* Eight bytes at a time: the top bit of each byte of a mask tells. */
    const Uint64 ones = 0x0101010101010101ull, seven = 0x7F * ones, high = 0x80 * ones;
    for (; end - i >= 8; i += 8) {
        Uint64 eight;
        memcpy(&eight, text->bytes + i, sizeof eight);
        /* Leads 0xE0..0xEF: the bytes whose top half, less 0xE0, is 0. */
        const Uint64 top = (eight & 0xF0 * ones) ^ 0xE0 * ones;
        const Uint64 leads = ~(((top & seven) + seven) | top | seven);
        /* Letters: bytes below 0x80 that, with 0x20 set, lie in 'a'..'z'. */
        const Uint64 lower = (eight | 0x20 * ones) & seven;
        const Uint64 latin =
            (lower + (0x80 - 'a') * ones) & ~(lower + (0x80 - 'z' - 1) * ones) & ~eight & high;
        wide += reflow_bytes_set(leads);
        letters += reflow_bytes_set(latin);
    }
    for (; i < end; i++) {
        Uint8 byte = text->bytes[i];
        wide += byte >= 0xE0 && byte < 0xF0;
        letters += (Uint8)((byte | 0x20) - 'a') < 26;
    }
    return wide > letters;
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
    ReflowSample sample = {NULL, 0, 0, 0, 0};
    utf8_warnings_silence();
    Sint32 count = reflow_sample(&text, &sample, poll, arg);
    utf8_warnings_unsilence();
    if (count < 0) {
        free(breaks);
        return NULL;
    }
    reflow_wrap_width(&sample, breaks);
    free(sample.candidates);
    breaks->chinese = reflow_chinese(&text);
    return breaks;
}

void reflow_free(ReflowBreaks *breaks) {
    free(breaks);
}
