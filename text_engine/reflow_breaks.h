/* The soft line breaks of a hard-wrapped text: the breaks inside its
 * paragraphs, which reflow reads as a space, or as nothing between two CJK
 * characters. Whether a break is soft depends on the lines on either side of
 * it and on the text's wrap width alone, so it is decided where the layout
 * meets the break; only the wrap width is measured beforehand, and the text
 * is never copied. */
#ifndef REFLOW_BREAKS_H
#define REFLOW_BREAKS_H

#include "text_engine/charactron.h"

/* Lines wider than this many cells are all measured as one wider. */
#define REFLOW_WIDEST 1023

/* A line of more bytes is long: never blank, as wide as REFLOW_WIDEST + 1,
 * and read no further than this from its ends. */
#define REFLOW_REACH 4096

struct ReflowBreaks {
    Sint32 length; /* of the text measured */
    Sint32 wrap;   /* the text's wrap width in cells; 0 when it is not hard-wrapped */
};

/* What a break reads as. */
enum { REFLOW_HARD, REFLOW_SPACE, REFLOW_JOINED };

/* The breaks a layout with breaks follows: none when the text is not
 * hard-wrapped, which is then laid out as designed (a text of one paragraph
 * a line is shown as it is, tabs and carriage returns included). */
static inline const ReflowBreaks *reflow_in_effect(const ReflowBreaks *breaks) {
    return breaks != NULL && breaks->wrap > 0 ? breaks : NULL;
}

/* What the break whose last byte is at at (a line feed, or a carriage return
 * not followed by one) reads as, in the text of bytes and length whose wrap
 * width is wrap; font sizes the characters. */
int reflow_break_kind(const Uint8 *font, const Uint8 *bytes, Uint32 length, Sint32 wrap, Uint32 at);

/* The code point cp whose last byte is just before next, as reflow reads
 * it: a tab as a space; a line feed, or a carriage return not followed by
 * one, as the break reflow_break_kind finds there: a line feed when hard, a
 * space when soft, a carriage return (no cell) when joined; a carriage
 * return before a line feed as itself; anything else as itself. */
static inline Sint32 reflow_read_as(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                                    Sint32 wrap, Uint32 next, Sint32 cp) {
    if (cp == '\t')
        return ' ';
    if (cp != '\n' && cp != '\r')
        return cp;
    if (cp == '\r' && next < length && bytes[next] == '\n')
        return '\r';
    int kind = reflow_break_kind(font, bytes, length, wrap, next - 1);
    return kind == REFLOW_HARD ? '\n' : kind == REFLOW_JOINED ? '\r' : ' ';
}

/* The same for a break between two lines of printable ASCII and spaces only,
 * the line before it width bytes long and blank or not, the line after it
 * starting with a word of first_word bytes (0 when it starts otherwise: with
 * a space, a break or anything not printable ASCII, all of which the caller
 * leaves to reflow_break_kind unless the line is then blank or indented). */
static inline int reflow_plain_break(Sint32 wrap, Uint32 width, int blank, Uint32 first_word) {
    return !blank && first_word != 0 && width + 1 + first_word > (Uint32)wrap ? REFLOW_SPACE
                                                                              : REFLOW_HARD;
}

/* Whether code point cp starts or ends a run of CJK text that a line break
 * inside it joins without a space: ideographs, kana, hangul, CJK and
 * full-width punctuation. */
int reflow_is_cjk(Sint32 cp);

#endif
