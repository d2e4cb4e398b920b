/* The soft line breaks of a hard-wrapped text: the breaks inside its
 * paragraphs, which reflow reads as a space, or as nothing between two CJK
 * characters. Whether a break is soft depends on the lines on either side of
 * it and on the text's wrap width alone, so it is decided where the layout
 * meets the break; only the wrap width is measured beforehand, and the text
 * is never copied. */
#ifndef REFLOW_BREAKS_H
#define REFLOW_BREAKS_H

#include "text_engine/charactron.h"

/* In an indented text, a line that ends short by more than this many times
 * the variation (and a quarter of the wrap width) ends its paragraph. */
#define REFLOW_FAR 3

/* Lines wider than this many cells are all measured as one wider. */
#define REFLOW_WIDEST 1023

/* A line of more bytes is long: never blank, as wide as REFLOW_WIDEST + 1,
 * and read no further than this from its ends. */
#define REFLOW_REACH 4096

struct ReflowBreaks {
    Sint32 length;    /* of the text measured */
    Sint32 wrap;      /* the text's wrap width in cells; 0 when it is not hard-wrapped */
    Sint32 variation; /* cells by which its lines inside paragraphs end short, at most */
    int indented;     /* its paragraphs begin with an indent */
    int unmarked;     /* neither blank lines nor indents mark its paragraphs */
    int chinese;      /* its lines break as Chinese text: CJK outnumbers Latin letters */
};

/* What a break reads as. */
enum { REFLOW_HARD, REFLOW_SPACE, REFLOW_JOINED };

/* What the break whose last byte is at at (a line feed, or a carriage return
 * not followed by one) reads as, in the text of bytes and length measured as
 * breaks says (every break is hard when it is not hard-wrapped); font sizes
 * the characters. */
int reflow_break_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                      const ReflowBreaks *breaks, Uint32 at);

/* reflow_break_kind for the line feed at at, when the line before it is
 * known to start at start and to hold only printable ASCII and spaces, at
 * most REFLOW_REACH bytes of them, and the font's printable ASCII is narrow:
 * the rules read from the bytes on either side of the break alone where they
 * can be (fast_paths_test holds the pages made with it equal to those of the
 * steps, which ask reflow_break_kind). */
int reflow_plain_break_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                            const ReflowBreaks *breaks, Uint32 start, Uint32 at);

/* reflow_plain_break_kind where the bytes next to the break and the width of
 * the line before decide it, else -1: a blank or indented line on either side
 * is hard (a line that begins with white space or a break, or an empty line);
 * in an indented text a line that ends short by far more than the variation
 * is hard, any other soft; otherwise a line that ends short by no more than
 * the variation is soft where paragraphs are marked. */
/* What reflow_plain_break_quick reads of the breaks, read once for the many
 * line feeds of a stretch of text: the width of a line before a break from
 * which it reads as soft, and below which (in an indented text) it is hard. */
typedef struct ReflowQuick {
    Sint32 wrap;
    int indented;
    Sint32 hard_below; /* indented: a line narrower ends short by far more than the variation */
    Sint32 soft_from;  /* else: a line as wide ends short by no more than the variation (or
                          none is soft: more than any width) */
} ReflowQuick;

static inline void reflow_quick_start(const ReflowBreaks *breaks, ReflowQuick *quick) {
    const Sint32 wrap = breaks->wrap;
    quick->wrap = wrap;
    quick->indented = breaks->indented;
    const Sint32 far_short =
        REFLOW_FAR * breaks->variation > wrap / 4 ? REFLOW_FAR * breaks->variation : wrap / 4;
    /* short_by = max(wrap - width, 0) > far_short, for far_short >= 0 */
    quick->hard_below = wrap - far_short;
    /* short_by <= variation, for a variation >= 0 */
    quick->soft_from =
        breaks->unmarked || breaks->variation < 0 ? REFLOW_WIDEST + 2 : wrap - breaks->variation;
}

/* reflow_plain_break_quick with its breaks read once. */
static inline int reflow_plain_break_quicker(const Uint8 *bytes, Uint32 length,
                                             const ReflowQuick *quick, Uint32 start, Uint32 at) {
    if (quick->wrap <= 0 || at + 1 >= length || at == start)
        return REFLOW_HARD;
    const Uint8 next = bytes[at + 1];
    /* 0x09, 0x0A, 0x0C, 0x0D and 0x20: bits of 0x100003600 below 33. */
    if (next <= ' ' && (0x100003600ull >> next & 1))
        return REFLOW_HARD;
    if ((Uint8)(next - 0x21) >= 0x7F - 0x21 || bytes[start] == ' ')
        return -1;
    const Sint32 width = at - start <= REFLOW_WIDEST ? (Sint32)(at - start) : REFLOW_WIDEST + 1;
    if (quick->indented)
        return width < quick->hard_below ? REFLOW_HARD : REFLOW_SPACE;
    return width >= quick->soft_from ? REFLOW_SPACE : -1;
}

static inline int reflow_plain_break_quick(const Uint8 *bytes, Uint32 length,
                                           const ReflowBreaks *breaks, Uint32 start, Uint32 at) {
    ReflowQuick quick;
    reflow_quick_start(breaks, &quick);
    return reflow_plain_break_quicker(bytes, length, &quick, start, at);
}

/* The code point cp whose last byte is just before next, as reflow reads
 * it: a tab as a space; a line feed, or a carriage return not followed by
 * one, as the break reflow_break_kind finds there: a line feed when hard, a
 * space when soft, a carriage return (no cell) when joined; a carriage
 * return before a line feed as itself; anything else as itself. */
static inline Sint32 reflow_read_as(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                                    const ReflowBreaks *breaks, Uint32 next, Sint32 cp) {
    if (cp == '\t')
        return ' ';
    if (cp != '\n' && cp != '\r')
        return cp;
    if (cp == '\r' && next < length && bytes[next] == '\n')
        return '\r';
    if (breaks->wrap <= 0)
        return '\n';
    int kind = reflow_break_kind(font, bytes, length, breaks, next - 1);
    return kind == REFLOW_HARD ? '\n' : kind == REFLOW_JOINED ? '\r' : ' ';
}

/* Whether code point cp starts or ends a run of CJK text that a line break
 * inside it joins without a space: ideographs, kana, hangul, CJK and
 * full-width punctuation. */
int reflow_is_cjk(Sint32 cp);

#endif
