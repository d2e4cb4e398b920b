/* Reflow's way through CJK text while measuring: characters of three bytes
 * that every way of sizing agrees on (width class 1 or 2), each decoded once
 * and its class read from the line-breaking tables. It stands for the reflow
 * steps of layout_reflow.cpp for each of them (fast_paths_test holds the
 * pages made with it equal to those of layout_reflow_steps):
 *   - the rules move past the character; where they allow a break before
 *     it, the pending word is put, on a new row when it does not fit;
 *   - the character joins the pending word, whose cells every way of sizing
 *     counts alike, so that putting it only moves the cursor.
 * While the rules stand after a character of a class they read as any other
 * pair (no space, break or combining mark), a break before a character of
 * such a class depends on the two classes alone, and only the breaks near a
 * row's end change where it ends: the characters that fit on the row are
 * found first, then the last break among them and the first after them.
 * A character that would make the pending word wider than a line is left
 * to the steps, with the rules standing in front of it, and so is an ASCII
 * quotation mark after a space in Chinese text; one among the characters is
 * of the class the steps read it as (reflow_class_at). */
#include "text_engine/layout_reflow_state.h"
#include "text_engine/reflow_breaks.h"
#include "text_engine/font_bits.h"
#include "text_engine/text_run_ascii.h"
#include "text_engine/width_class.h"

#include <stdlib.h>
#include <string.h>
/* The cells of the pending word [from, to), when every way of sizing counts
 * them alike (width classes 1 and 2, and the carriage returns and joined
 * line feeds that take none), else -1. */
static Sint32 reflow_counted_alike(const Uint8 *bytes, const Uint8 *cells_of, Uint32 from,
                                   Uint32 to) {
    Sint32 width = 0;
    while (from < to) {
        Uint32 lead = bytes[from];
        if (lead == '\r' || lead == '\n') {
            from++;
            continue;
        }
        Sint32 cp;
        if (lead < 0x80) {
            cp = (Sint32)lead;
            from++;
        } else if ((lead & 0xF0) == 0xE0 && to - from >= 3 && (bytes[from + 1] & 0xC0) == 0x80 &&
                   (bytes[from + 2] & 0xC0) == 0x80) {
            cp = (Sint32)((lead & 0x0F) << 12 | (bytes[from + 1] & 0x3Fu) << 6 |
                          (bytes[from + 2] & 0x3Fu));
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            from += 3;
        } else {
            return -1;
        }
        if (cells_of[cp] == WIDTH_CLASS_OTHER)
            return -1;
        width += cells_of[cp];
    }
    return width;
}

/* The run's state: the pending word [committed, word_end) of width cells,
 * the cursor's row and the cells left on it, whether anything is drawn. */
typedef struct ReflowCjkRun {
    const Uint8 *committed;
    const Uint8 *word_end;
    Sint32 width;
    Sint32 row;
    Sint32 left;
    Sint32 drawn;
} ReflowCjkRun;

/* What the run reads its characters with. */
typedef struct ReflowCjk {
    const Uint8 *cells_of;      /* width classes */
    const Uint8 *cells_by_pair; /* their blocks */
    const LineBreakTables *tables;
    const Uint8 *pairs;
    Uint64 plain; /* the classes the pair table alone moves the rules over */
    Sint32 columns;
    Sint32 last_row;
    const Uint8 *last;   /* the last place four bytes can be read from */
    const Uint8 *end;    /* the limit */
    const Uint16 *first; /* reflow_cjk_kinds */
    const Uint8 *sub;
    int ascii_narrow; /* every way of sizing counts printable ASCII one cell */
    Uint32 quote; /* '"' when the steps read it from its paragraph, else 0 (no printable byte) */
} ReflowCjk;

/* What the run reads a character of three bytes of UTF-8 as: (cells - 1)
 * << 6 | class when every way of sizing gives it the same cells and its class
 * is one the pair table alone moves the rules over (no space, break or
 * combining mark), else REFLOW_CJK_OTHER. For the 64 characters whose first
 * two bytes, read as a number first byte lowest, are pair, first[at], at =
 * line_break_shared_index(pair), is that when they all have it, else
 * REFLOW_CJK_SUB + k: then their own are sub[64 * k + the low six bits of
 * the third byte]. Made from a font's width classes and the line-breaking
 * tables, for the few in use. */
#define REFLOW_CJK_OTHER 0x80
#define REFLOW_CJK_SUB 0x100
#define REFLOW_CJK_SLOTS 4

typedef struct ReflowCjkKinds {
    const Uint8 *font;
    const Uint8 *cells_of;
    const LineBreakTables *tables;
    Uint16 *first; /* malloc'd, with sub after it */
    Uint8 *sub;
} ReflowCjkKinds;

static ReflowCjkKinds reflow_cjk_made[REFLOW_CJK_SLOTS];
static int reflow_cjk_next;

static Uint8 reflow_cjk_kind_of(const Uint8 *cells_of, const LineBreakTables *tables, Uint32 cp) {
    const Uint32 cells = cells_of[cp], cls = line_break_class(tables, (Sint32)cp);
    const int special = cls == tables->space || cls == tables->mandatory ||
                        cls == tables->carriage_return || cls == tables->line_feed ||
                        cls == tables->next_line || cls == tables->contingent ||
                        cls == tables->combining;
    return (cells == 1 || cells == 2) && !special ? (Uint8)((cells - 1) << 6 | cls)
                                                  : (Uint8)REFLOW_CJK_OTHER;
}

/* The kinds for font and tables, or null when memory runs out. */
static const ReflowCjkKinds *reflow_cjk_kinds(const Uint8 *font, const Uint8 *cells_of,
                                              const LineBreakTables *tables) {
    for (int i = 0; i < REFLOW_CJK_SLOTS; i++)
        if (reflow_cjk_made[i].first != NULL && reflow_cjk_made[i].font == font &&
            reflow_cjk_made[i].cells_of == cells_of && reflow_cjk_made[i].tables == tables)
            return &reflow_cjk_made[i];
    /* The blocks whose characters differ. */
    Uint32 mixed = 0;
    for (Uint32 block = 0x800; block < 0x10000; block += 64) {
        const Uint32 pair = (0xE0 | block >> 12) | (0x80 | (block >> 6 & 0x3F)) << 8;
        mixed += cells_of[WIDTH_CLASS_BLOCKS + pair] == WIDTH_CLASS_MIXED ||
                 tables->shared[line_break_shared_index(pair)] == LINE_BREAK_MIXED;
    }
    ReflowCjkKinds *made = &reflow_cjk_made[reflow_cjk_next];
    Uint16 *first = (Uint16 *)realloc(made->first, LINE_BREAK_SHARED * sizeof(Uint16) + 64 * mixed);
    if (first == NULL)
        return NULL;
    reflow_cjk_next = (reflow_cjk_next + 1) % REFLOW_CJK_SLOTS;
    made->font = font;
    made->cells_of = cells_of;
    made->tables = tables;
    made->first = first;
    made->sub = (Uint8 *)(first + LINE_BREAK_SHARED);
    for (Uint32 i = 0; i < LINE_BREAK_SHARED; i++)
        first[i] = REFLOW_CJK_OTHER;
    Uint32 k = 0;
    for (Uint32 block = 0x800; block < 0x10000; block += 64) {
        const Uint32 pair = (0xE0 | block >> 12) | (0x80 | (block >> 6 & 0x3F)) << 8;
        const Uint32 at = line_break_shared_index(pair);
        if (cells_of[WIDTH_CLASS_BLOCKS + pair] != WIDTH_CLASS_MIXED &&
            tables->shared[at] != LINE_BREAK_MIXED) {
            first[at] = reflow_cjk_kind_of(cells_of, tables, block);
            continue;
        }
        for (Uint32 cp = block; cp < block + 64; cp++)
            made->sub[64 * k + (cp & 0x3F)] = reflow_cjk_kind_of(cells_of, tables, cp);
        first[at] = (Uint16)(REFLOW_CJK_SUB + k++);
    }
    return made;
}

/* The four bytes at at as one number, first byte lowest. */
static inline Uint32 reflow_cjk_word(const Uint8 *at) {
    Uint32 word;
    memcpy(&word, at, sizeof word);
    return SDL_SwapLE32(word);
}

/* The kind of the three-byte sequence word (its bytes, first lowest). */
static inline Uint32 reflow_cjk_kind(const Uint16 *first, const Uint8 *sub, Uint32 word) {
    Uint32 kind = first[line_break_shared_index(word)];
    if (kind >= REFLOW_CJK_SUB)
        kind = sub[64 * (kind - REFLOW_CJK_SUB) + (word >> 16 & 0x3F)];
    return kind;
}

/* The cells of the three-byte sequence word (its bytes, first lowest) by
 * every way of sizing, or WIDTH_CLASS_OTHER; its class into *cls. */
static inline Sint32 reflow_cjk_sized(const ReflowCjk *c, Uint32 word, Uint32 *cls) {
    Sint32 cells = c->cells_by_pair[word & 0xFFFF];
    *cls = c->tables->shared[line_break_shared_index(word)];
    if (cells == WIDTH_CLASS_MIXED || *cls == LINE_BREAK_MIXED) {
        const Uint32 cp = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
        cells = c->cells_of[cp];
        *cls = line_break_class(c->tables, (Sint32)cp);
    }
    return cells;
}

/* The cells of the character at at, when it is a sequence of three bytes
 * sized alike by every way and of a class the pair table alone moves the
 * rules over (no combining mark either), its class into *cls; else 0. */
static inline Sint32 reflow_cjk_plain(const ReflowCjk *c, const Uint8 *at, Uint32 *cls) {
    if (at > c->last)
        return 0;
    const Uint32 word = reflow_cjk_word(at);
    if ((word & 0xC0C0F0) != 0x8080E0) /* 1110xxxx 10xxxxxx 10xxxxxx */
        return 0;
    const Uint32 kind = reflow_cjk_kind(c->first, c->sub, word);
    if (kind & REFLOW_CJK_OTHER)
        return 0;
    *cls = kind & 63;
    return 1 + (Sint32)(kind >> 6);
}

static inline Uint64 reflow_cjk_load64(const Uint8 *at) {
    Uint64 word;
    memcpy(&word, at, sizeof word);
    return SDL_SwapLE64(word);
}

/* The plain characters from at that fit in left cells, the pending word
 * taking *cum of them: where the first that does not (or is not plain)
 * begins; *cum grows by their cells, *prior is the class of the last. Four
 * at a time where their blocks tell their cells and class. */
static inline const Uint8 *reflow_cjk_fit(const ReflowCjk *c, const Uint8 *at, Sint32 *cum,
                                          Sint32 left, Uint32 *prior) {
    const Uint16 *const first = c->first;
    const Uint8 *const sub = c->sub, *const end = c->end;
    Sint32 taken = *cum;
    Uint32 last = *prior;
    /* Four at a time while any four fit. */
    while (end - at >= 14 && taken + 8 <= left) {
        const Uint64 front = reflow_cjk_load64(at), back = reflow_cjk_load64(at + 6);
        /* 1110xxxx 10xxxxxx 10xxxxxx twice in the low six bytes of each. */
        if ((front & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull ||
            (back & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull)
            break;
        const Uint32 e0 = reflow_cjk_kind(first, sub, (Uint32)front),
                     e1 = reflow_cjk_kind(first, sub, (Uint32)(front >> 24)),
                     e2 = reflow_cjk_kind(first, sub, (Uint32)back),
                     e3 = reflow_cjk_kind(first, sub, (Uint32)(back >> 24));
        if ((e0 | e1 | e2 | e3) & REFLOW_CJK_OTHER)
            break;
        taken += 4 + (Sint32)((e0 >> 6) + (e1 >> 6) + (e2 >> 6) + (e3 >> 6));
        last = e3 & 63;
        at += 12;
    }
    for (;;) {
        Uint32 cls;
        const Sint32 cells = reflow_cjk_plain(c, at, &cls);
        if (cells == 0 || taken + cells > left)
            break;
        taken += cells;
        last = cls;
        at += 3;
    }
    *cum = taken;
    *prior = last;
    return at;
}

/* Whether the rules allow a break between characters of classes before
 * and cls, the rules standing after the first. */
static inline int reflow_cjk_direct(const ReflowCjk *c, Uint32 before, Uint32 cls) {
    return c->pairs[before * LINE_BREAK_CLASSES + cls] & LINE_BREAK_DIRECT;
}

/* The pending word put where the rules allow a break before the next
 * character; 0, or -1 when the newline it needs is refused. */
static inline int reflow_cjk_put(ReflowCjkRun *run, const ReflowCjk *c) {
    if (run->left < run->width) {
        if (run->row >= c->last_row)
            return -1;
        run->row++;
        run->left = c->columns;
    }
    run->left -= run->width;
    run->drawn += run->width;
    run->committed = run->word_end;
    run->width = 0;
    return 0;
}

/* The last break among the characters [at, end) (each of three bytes,
 * plain), the rules standing after a character of class before at at: where
 * it is, or null; the cells of the characters from it to end into *after. */
static const Uint8 *reflow_cjk_last_break(const ReflowCjk *c, const Uint8 *at, const Uint8 *end,
                                          Uint32 before, Sint32 *after) {
    Sint32 cells = 0;
    Uint32 cls = 0, prior = before;
    for (const Uint8 *k = end - 3; k >= at; k -= 3) {
        cells += reflow_cjk_plain(c, k, &cls);
        if (k == at)
            prior = before;
        else
            reflow_cjk_plain(c, k - 3, &prior);
        if (reflow_cjk_direct(c, prior, cls)) {
            *after = cells;
            return k;
        }
    }
    *after = cells;
    return NULL;
}

/* In the paired state (the rules after a plain character of class
 * *current), the characters from *at while they are plain: the rows they
 * fill, each ended at its last break. Stops in front of a character that is
 * not plain or that would make a word wider than a line, with the rules
 * after the character before it; returns -1 when the page filled. */
static int reflow_cjk_rows(const ReflowCjk *c, ReflowCjkRun *run, const Uint8 **start,
                           Uint32 *current) {
    const Uint8 *at = *start;
    for (;;) {
        /* The characters that fit on the row, and the one after them. */
        Sint32 cum = run->width;
        Uint32 cls = 0, prior = *current;
        const Uint8 *p = reflow_cjk_fit(c, at, &cum, run->left, &prior);
        const Sint32 cells = reflow_cjk_plain(c, p, &cls);
        if (cells == 0) {
            /* All of them fit: put up to the last break among them. */
            if (p != at) {
                Sint32 after;
                const Uint8 *q = reflow_cjk_last_break(c, at, p, *current, &after);
                if (q != NULL) {
                    run->word_end = q;
                    run->width = cum - after;
                    reflow_cjk_put(run, c); /* it fits */
                    run->width = after;
                } else {
                    run->width = cum;
                }
                run->word_end = p;
                *current = prior;
            }
            *start = p;
            return 0;
        }
        /* The character at p does not fit. The row ends at the last break at
         * or before it where the words before fit; with none, at a break
         * before at where the pending word does not fit; with none either,
         * the pending word goes on past p. */
        Sint32 after = 0;
        const Uint8 *q = NULL;
        if (run->width > run->left) {
            /* Nothing fits (p is at): the pending word is put on a new row. */
            if (reflow_cjk_direct(c, prior, cls)) {
                if (run->row >= c->last_row) {
                    *start = p;
                    return -1;
                }
                run->row++;
                run->left = c->columns;
                reflow_cjk_put(run, c);
                continue;
            }
        } else if (reflow_cjk_direct(c, prior, cls)) {
            q = p;
        } else if (p != at) {
            q = reflow_cjk_last_break(c, at, p, *current, &after);
        }
        /* The word from q (or from the pending word's start) ends at the first
         * break after p, within a line; else the steps take it from p. */
        Sint32 word = (q != NULL ? after : cum) + cells;
        Uint32 last_cls = cls;
        const Uint8 *k = p + 3;
        for (;;) {
            if (word > c->columns) {
                k = NULL;
                break;
            }
            Uint32 next;
            Sint32 more = reflow_cjk_plain(c, k, &next);
            if (more == 0) {
                k = NULL;
                break;
            }
            if (reflow_cjk_direct(c, last_cls, next))
                break;
            word += more;
            last_cls = next;
            k += 3;
        }
        if (q != NULL) {
            run->word_end = q;
            run->width = cum - after;
            reflow_cjk_put(run, c); /* it fits */
            run->width = after;
        } else {
            run->width = cum;
        }
        run->word_end = p;
        *current = prior;
        if (k == NULL) {
            /* The word's end is the steps'. */
            *start = p;
            return 0;
        }
        /* The newline before the word. */
        if (run->row >= c->last_row) {
            *start = p;
            return -1;
        }
        run->row++;
        run->left = c->columns;
        at = p;
    }
}

/* A newline for the run; -1 when the page has no row left. */
static inline int reflow_cjk_newline(ReflowCjkRun *run, const ReflowCjk *c) {
    if (run->row >= c->last_row)
        return -1;
    run->row++;
    run->left = c->columns;
    return 0;
}

/* The separator steps after the space or line feed that ends before after,
 * the rules moved past it: the pending word is put, then a line feed makes
 * a newline (when anything is drawn), a space a blank cell (a newline when
 * fewer than 2 cells are left). Returns -1 when a newline is refused; the
 * page then ends at committed. */
static int reflow_cjk_separator(ReflowCjkRun *run, const ReflowCjk *c, const Uint8 *after,
                                int line_feed) {
    if (reflow_cjk_put(run, c) < 0)
        return -1;
    run->committed = after;
    run->word_end = after;
    if (line_feed)
        return run->drawn != 0 ? reflow_cjk_newline(run, c) : 0;
    if (run->left < 2)
        return reflow_cjk_newline(run, c);
    run->left -= 1;
    return 0;
}

/* Whether the bytes word begin with an ASCII quotation mark that the steps
 * read as opening or closing from its paragraph (in Chinese text): the run
 * leaves it to them after a space. */
static inline int reflow_cjk_quote(const ReflowCjk *c, Uint32 word) {
    return (word & 0xFF) == c->quote;
}

/* The class the steps read the quotation mark at at as, away from the
 * run's loop. */
static __attribute__((noinline)) Uint32 reflow_cjk_quote_class(ReflowLayout *r, Uint32 at) {
    return reflow_class_at(r, '"', at);
}

/* The class of the character at at when it is of three bytes, sized alike by
 * every way, or printable ASCII other than a quotation mark the steps read;
 * else -1. */
static int reflow_cjk_class_at(const ReflowCjk *c, const Uint8 *at) {
    if (at > c->last)
        return -1;
    const Uint32 word = reflow_cjk_word(at);
    Uint32 cls;
    if ((word & 0xC0C0F0) == 0x8080E0)
        return reflow_cjk_sized(c, word, &cls) != WIDTH_CLASS_OTHER ? (int)cls : -1;
    if ((Uint8)((word & 0xFF) - 0x21) < 0x7F - 0x21 && !reflow_cjk_quote(c, word))
        return line_break_class(c->tables, (Sint32)(word & 0xFF));
    return -1;
}

/* The steps for the space, line feed or carriage return at at among the
 * characters, read as reflow reads it: a line break that stays one ends the
 * pending word and the line, one read as a space or a space after which the
 * rules allow a break ends the pending word, one read as nothing joins it.
 * Returns 1 when taken, -1 when the page filled, 0 for a space the rules
 * keep with the text after it, or one followed by anything else, which is
 * left to the steps. */
static int reflow_cjk_between(const ReflowCjk *c, ReflowCjkRun *run, LineBreakState *rules,
                              const Uint8 *at, const LayoutPage *page) {
    Sint32 cp = *at;
    if (cp != ' ')
        cp = reflow_read_as(page->ctx->font, page->bytes, page->length, page->reflow,
                            (Uint32)(at + 1 - page->bytes), cp);
    if (cp == '\r') {
        /* A carriage return before a line feed, or a break read as nothing:
         * no cell, and nothing to the rules. */
        run->word_end = at + 1;
        return 1;
    }
    if (cp == '\n') {
        line_break_start(rules);
        return reflow_cjk_separator(run, c, at + 1, 1) < 0 ? -1 : 1;
    }
    LineBreakState next = *rules;
    line_break_next(c->tables, &next, c->tables->space);
    if (*at == ' ') {
        /* Whether the rules allow a break after the run of spaces. */
        const Uint8 *after = at + 1;
        while (after < c->end && *after == ' ')
            after++;
        const int cls = reflow_cjk_class_at(c, after);
        if (cls < 0)
            return 0;
        LineBreakState ahead = next;
        if (line_break_next(c->tables, &ahead, (Uint8)cls) == LINE_BREAK_NONE) {
            /* A cell of the pending word, which every way of sizing counts
             * as one when printable ASCII is. */
            if (!c->ascii_narrow || run->width + 1 > c->columns)
                return 0;
            *rules = next;
            run->width += 1;
            run->word_end = at + 1;
            return 1;
        }
    }
    *rules = next;
    return reflow_cjk_separator(run, c, at + 1, 0) < 0 ? -1 : 1;
}

int reflow_cjk(ReflowLayout *r) {
    LayoutPage *page = r->page;
    Charactron *ctx = page->ctx;
    const Uint8 *const bytes = page->bytes;
    const Uint32 limit = page->limit;
    Uint32 start = page->scan;
    if (limit - start < 4 || page->word_end != start)
        return 0;
    const LineBreakTables *const tables = r->tables;
    ReflowCjk c;
    c.cells_of = page->classes;
    c.cells_by_pair = page->classes + WIDTH_CLASS_BLOCKS;
    c.tables = tables;
    c.pairs = &tables->pairs[0][0];
    c.plain =
        ~(1ull << tables->space | 1ull << tables->mandatory | 1ull << tables->carriage_return |
          1ull << tables->line_feed | 1ull << tables->next_line | 1ull << tables->contingent);
    c.columns = ctx->columns;
    c.last_row = ctx->rows - 1;
    c.last = bytes + limit - 4;
    c.end = bytes + limit;
    const ReflowCjkKinds *kinds = reflow_cjk_kinds(ctx->font, c.cells_of, tables);
    if (kinds == NULL)
        return 0;
    c.first = kinds->first;
    c.sub = kinds->sub;
    c.ascii_narrow = text_run_ascii_narrow(ctx->font) && font_ascii_narrow(ctx->font);
    c.quote = tables->chinese ? '"' : 0;
    if (page->word_end != page->committed &&
        reflow_counted_alike(bytes, c.cells_of, page->committed, page->word_end) != page->width)
        return 0;
    ReflowCjkRun run = {bytes + page->committed, bytes + start, page->width, ctx->row,
                        ctx->cells_left,         page->drawn};
    LineBreakState rules = r->rules;
    const Uint8 *at = bytes + start;
    int full = 0;
    while (at <= c.last) {
        if (*at == ' ' || *at == '\n' || *at == '\r') {
            /* A space or a line break among the characters. */
            const int taken = reflow_cjk_between(&c, &run, &rules, at, page);
            if (taken == 0)
                break;
            if (taken < 0) {
                full = 1;
                break;
            }
            at += 1;
            continue;
        }
        /* A character of three bytes, or of printable ASCII among them. */
        Uint32 word = reflow_cjk_word(at), size = 3, cls;
        Sint32 cells;
        if ((word & 0xC0C0F0) == 0x8080E0) { /* 1110xxxx 10xxxxxx 10xxxxxx */
            cells = reflow_cjk_sized(&c, word, &cls);
        } else if ((Uint8)((word & 0xFF) - 0x21) < 0x7F - 0x21) {
            cells = c.cells_of[word & 0xFF];
            cls = __builtin_expect(reflow_cjk_quote(&c, word), 0)
                      ? reflow_cjk_quote_class(r, (Uint32)(at - bytes))
                      : line_break_class(tables, (Sint32)(word & 0xFF));
            size = 1;
        } else {
            break;
        }
        if (cells == WIDTH_CLASS_OTHER)
            break;
        /* The rules in full for this character. */
        LineBreakState next = rules;
        if (line_break_next(tables, &next, (Uint8)cls) != LINE_BREAK_NONE &&
            reflow_cjk_put(&run, &c) < 0) {
            full = 1;
            break;
        }
        if (run.width + cells > c.columns)
            break;
        rules = next;
        run.width += cells;
        at += size;
        run.word_end = at;
        if (rules.started && !rules.after_space && (c.plain >> rules.current & 1) &&
            rules.current != tables->combining) {
            Uint32 current = rules.current;
            full = reflow_cjk_rows(&c, &run, &at, &current) < 0;
            rules.current = (Uint8)current;
            if (full)
                break;
        }
    }
    if (at == bytes + start && !full)
        return 0;
    page->scan = (Uint32)(at - bytes);
    page->committed = (Uint32)(run.committed - bytes);
    page->word_end = (Uint32)(run.word_end - bytes);
    page->width = run.width;
    page->drawn = run.drawn;
    r->rules = rules;
    reflow_cursor(page, run.row, run.left);
    return full ? -1 : 0;
}
