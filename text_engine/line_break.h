/* Where Unicode's line-breaking rules (UAX #14) allow a line to break, as
 * Debian's libunibreak decides it, one code point at a time.
 *
 * The layout asks about every character of a reflowed book, and a call into
 * libunibreak per character would cost several times what the rest of the
 * layout spends on it. So the library's own answers are taken into two
 * tables when the engine is built (tools/build_line_breaks.cpp, run for the
 * system built for and linked against its libunibreak): the class of every
 * code point (from the library's table of classes), and for each pair of
 * classes what it says between them, directly and across spaces, as found by
 * asking it about a representative pair. The steps below then follow the
 * library's pair-table walk character by character. line_break_test holds
 * the classes equal to the library's table and the walk equal to
 * libunibreak's set_linebreaks_utf32 over real and random text. */
#ifndef LINE_BREAK_H
#define LINE_BREAK_H

#include <SDL.h>

/* The library's classes are numbered below this. */
#define LINE_BREAK_CLASSES 64

/* What the rules say at the place before a character. */
enum { LINE_BREAK_NONE = 0, LINE_BREAK_ALLOWED = 1, LINE_BREAK_MANDATORY = 2 };

/* Entry bits of the pair table: a break between the two classes when
 * adjacent, after spaces between them, and whether the second (a combining
 * mark) leaves the first in force when it follows it directly. */
enum { LINE_BREAK_DIRECT = 1, LINE_BREAK_AFTER_SPACES = 2, LINE_BREAK_TRANSPARENT = 4 };

/* The classes of the code points from 256 * k are blocks[index[k]]. For the
 * 64 code points of three bytes of UTF-8 whose first two bytes, read as a
 * number first byte lowest, are pair, shared[line_break_shared_index(pair)]
 * is the class they all have when the rules read it as any other pair (no
 * space, break or combining mark), else LINE_BREAK_MIXED. */
typedef struct LineBreakTables {
    const Uint8 (*blocks)[256];
    const Uint16 *index; /* LINE_BREAK_CODE_POINTS / 256 entries */
    const Uint8 *shared;
    Uint8 pairs[LINE_BREAK_CLASSES][LINE_BREAK_CLASSES];
    /* For bytes a and b of ASCII: bit b of ascii[LINE_BREAK_ADJACENT][a]
     * (as two halves of 64) is whether the pair table allows a break between
     * them when adjacent, of ascii[LINE_BREAK_SPACED][a] when spaces are
     * between them. */
    Uint64 ascii[2][128][2];
    Uint8 letters_join; /* no break is allowed between two ASCII letters */
    Uint8 space, mandatory, carriage_return, line_feed, next_line, contingent;
    Uint8 word_joiner, break_after, combining, ideographic, alphabetic, unknown;
    int chinese; /* the library's rules for Chinese text */
} LineBreakTables;

#define LINE_BREAK_CODE_POINTS 0x110000
#define LINE_BREAK_MIXED 0xFF
#define LINE_BREAK_SHARED 0x4000

static inline Uint32 line_break_shared_index(Uint32 pair) {
    return pair & 0x3F0F;
}

enum { LINE_BREAK_ADJACENT = 0, LINE_BREAK_SPACED = 1 };

/* The default rules, then those for Chinese (build_line_breaks writes them). */
extern const LineBreakTables LINE_BREAK_TABLES[2];

/* The walk's state: the class in force and whether the last character was a
 * space; started is 0 at the start of a text (or after a forced start). */
typedef struct LineBreakState {
    Uint8 current;
    Uint8 after_space;
    Uint8 started;
} LineBreakState;

/* The default rules, or those the library keeps for Chinese text, where the
 * curly quotation marks open and close (a line may then end before an
 * opening one). */
static inline const LineBreakTables *line_break_tables_for(int chinese) {
    return &LINE_BREAK_TABLES[chinese != 0];
}

static inline const LineBreakTables *line_break_tables(void) {
    return &LINE_BREAK_TABLES[0];
}

/* The class of cp. */
static inline Uint8 line_break_class(const LineBreakTables *tables, Sint32 cp) {
    if (cp < 0 || cp >= LINE_BREAK_CODE_POINTS)
        return tables->unknown;
    return tables->blocks[tables->index[cp >> 8]][cp & 0xFF];
}

static inline void line_break_start(LineBreakState *state) {
    state->current = 0;
    state->after_space = 0;
    state->started = 0;
}

/* The place before a character of class cls: what the rules say there, the
 * state moved past it. */
static inline int line_break_next(const LineBreakTables *t, LineBreakState *state, Uint8 cls) {
    int after_space = state->after_space;
    state->after_space = cls == t->space;
    if (!state->started) {
        /* The first character: nothing before it. */
        state->started = 1;
        state->after_space = 0;
        state->current = cls == t->line_feed || cls == t->next_line ? t->mandatory
                         : cls == t->space                          ? t->word_joiner
                         : cls == t->contingent                     ? t->break_after
                                                                    : cls;
        return LINE_BREAK_NONE;
    }
    Uint8 current = state->current;
    if (current == t->mandatory || (current == t->carriage_return && cls != t->line_feed)) {
        state->started = 0;
        line_break_next(t, state, cls);
        state->after_space = cls == t->space;
        return LINE_BREAK_MANDATORY;
    }
    if (cls == t->space)
        return LINE_BREAK_NONE;
    if (cls == t->mandatory || cls == t->line_feed || cls == t->next_line) {
        state->current = t->mandatory;
        return LINE_BREAK_NONE;
    }
    if (cls == t->carriage_return) {
        state->current = t->carriage_return;
        return LINE_BREAK_NONE;
    }
    if (cls == t->contingent) {
        state->current = t->break_after;
        return LINE_BREAK_ALLOWED;
    }
    Uint8 pair = t->pairs[current][cls];
    if (after_space) {
        state->current = cls;
        return pair & LINE_BREAK_AFTER_SPACES ? LINE_BREAK_ALLOWED : LINE_BREAK_NONE;
    }
    if (!(pair & LINE_BREAK_TRANSPARENT))
        state->current = cls;
    return pair & LINE_BREAK_DIRECT ? LINE_BREAK_ALLOWED : LINE_BREAK_NONE;
}

#endif
