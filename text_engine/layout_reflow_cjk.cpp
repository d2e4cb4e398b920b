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
 * to the steps, with the rules standing in front of it. */
#include "text_engine/layout_reflow_state.h"
#include "text_engine/width_class.h"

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
    const Uint8 *last;      /* the last place four bytes can be read from */
    const Uint8 *last_four; /* the last place four characters can be read from, or null */
} ReflowCjk;

static inline Uint32 reflow_cjk_word(const Uint8 *at) {
    Uint32 word;
    memcpy(&word, at, sizeof word);
    return SDL_SwapLE32(word);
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
    Sint32 cells = c->cells_by_pair[word & 0xFFFF];
    *cls = c->tables->shared[line_break_shared_index(word)];
    if ((cells | (Sint32)*cls) & 0x80) {
        /* WIDTH_CLASS_MIXED or LINE_BREAK_MIXED. */
        const Uint32 cp = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
        cells = c->cells_of[cp];
        *cls = line_break_class(c->tables, (Sint32)cp);
        if (!(c->plain >> *cls & 1) || *cls == c->tables->combining)
            return 0;
    }
    return cells;
}

/* For a sequence whose block does not tell: its cells and class, and
 * whether it is plain (as reflow_cjk_plain). */
static inline int reflow_cjk_plain_word(const ReflowCjk *c, Uint32 word, Sint32 *cells,
                                        Uint32 *cls) {
    const Uint32 cp = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
    *cells = c->cells_of[cp];
    *cls = line_break_class(c->tables, (Sint32)cp);
    return *cells != WIDTH_CLASS_OTHER && (c->plain >> *cls & 1) && *cls != c->tables->combining;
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
    const Uint8 *const cells_by_pair = c->cells_by_pair, *const shared = c->tables->shared;
    const Uint8 *const last_four = c->last_four;
    Sint32 taken = *cum;
    Uint32 last = *prior;
    /* Four at a time while any four fit. */
    while (last_four != NULL && at <= last_four && taken + 8 <= left) {
        const Uint64 front = reflow_cjk_load64(at), back = reflow_cjk_load64(at + 6);
        /* 1110xxxx 10xxxxxx 10xxxxxx twice in the low six bytes of each. */
        if ((front & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull ||
            (back & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull)
            break;
        const Uint32 w0 = (Uint32)front, w1 = (Uint32)(front >> 24), w2 = (Uint32)back,
                     w3 = (Uint32)(back >> 24);
        Uint32 k0 = shared[line_break_shared_index(w0)], k1 = shared[line_break_shared_index(w1)],
               k2 = shared[line_break_shared_index(w2)], k3 = shared[line_break_shared_index(w3)];
        Sint32 c0 = cells_by_pair[w0 & 0xFFFF], c1 = cells_by_pair[w1 & 0xFFFF],
               c2 = cells_by_pair[w2 & 0xFFFF], c3 = cells_by_pair[w3 & 0xFFFF];
        /* LINE_BREAK_MIXED and WIDTH_CLASS_MIXED have the top bit: those are
         * read one by one. */
        if ((k0 | k1 | k2 | k3 | (Uint32)(c0 | c1 | c2 | c3)) & 0x80) {
            int plain = 1;
            if ((k0 | (Uint32)c0) & 0x80)
                plain &= reflow_cjk_plain_word(c, w0, &c0, &k0);
            if ((k1 | (Uint32)c1) & 0x80)
                plain &= reflow_cjk_plain_word(c, w1, &c1, &k1);
            if ((k2 | (Uint32)c2) & 0x80)
                plain &= reflow_cjk_plain_word(c, w2, &c2, &k2);
            if ((k3 | (Uint32)c3) & 0x80)
                plain &= reflow_cjk_plain_word(c, w3, &c3, &k3);
            if (!plain)
                break;
        }
        taken += c0 + c1 + c2 + c3;
        last = k3;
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

int reflow_cjk(ReflowLayout *r) {
    LayoutPage *page = r->page;
    Charactron *ctx = page->ctx;
    const Uint8 *const bytes = page->bytes;
    const Uint32 limit = page->limit;
    Uint32 start = page->scan;
    if (limit - start < 4 || (bytes[start] & 0xF0) != 0xE0 || page->word_end != start)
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
    c.last_four = limit >= 14 ? bytes + limit - 14 : NULL;
    if (page->word_end != page->committed &&
        reflow_counted_alike(bytes, c.cells_of, page->committed, page->word_end) != page->width)
        return 0;
    ReflowCjkRun run = {bytes + page->committed, bytes + start, page->width, ctx->row,
                        ctx->cells_left,         page->drawn};
    LineBreakState rules = r->rules;
    const Uint8 *at = bytes + start;
    int full = 0;
    while (at <= c.last) {
        /* A character of three bytes, or of printable ASCII among them. */
        Uint32 word = reflow_cjk_word(at), size = 3, cls;
        Sint32 cells;
        if ((word & 0xC0C0F0) == 0x8080E0) { /* 1110xxxx 10xxxxxx 10xxxxxx */
            cells = reflow_cjk_sized(&c, word, &cls);
        } else if ((Uint8)((word & 0xFF) - 0x21) < 0x7F - 0x21) {
            cells = c.cells_of[word & 0xFF];
            cls = line_break_class(tables, (Sint32)(word & 0xFF));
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
