/* Whether an ASCII quotation mark '"' opens or closes a quotation in Chinese
 * text, where books use it for both, alone or paired with the curly marks
 * U+201C and U+201D; the reflow layout then reads it as of the class of the
 * curly mark it stands for (the rule and the cases that decided it are in
 * layout_reflow.cpp). Which it is follows from its paragraph alone: it
 * opens at the paragraph's start and after a closing mark (U+201D, or a '"'
 * that closed), and closes after an opening one (U+201C, or a '"' that
 * opened). So it depends on the text only, never on where a page starts. */
#ifndef REFLOW_QUOTES_H
#define REFLOW_QUOTES_H

#include "text_engine/reflow_breaks.h"

#define REFLOW_QUOTES_NONE 0xFFFFFFFFu

/* The last mark decided (at, or REFLOW_QUOTES_NONE) and whether it opened:
 * a later one in the same paragraph is decided from it without reading its
 * paragraph again. */
typedef struct ReflowQuotes {
    Uint32 at;
    int opens;
} ReflowQuotes;

static inline void reflow_quotes_start(ReflowQuotes *memo) {
    memo->at = REFLOW_QUOTES_NONE;
    memo->opens = 0;
}

/* Whether the '"' at at opens a quotation, in the text of bytes and length
 * whose breaks read as breaks says (font sizing its characters); memo, as
 * left by earlier calls on the same text, is brought up to at. Its
 * paragraph ends at a line break that stays one and at a form feed. */
int reflow_quote_opens(const Uint8 *font, const Uint8 *bytes, Uint32 length,
                       const ReflowBreaks *breaks, Uint32 at, ReflowQuotes *memo);

#endif
