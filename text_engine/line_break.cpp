/* The tables of line_break.h, taken from libunibreak: the classes from its
 * table of classes, the pair table from its answers about a representative
 * of each class beside each other (directly, across a space, and before a
 * third character to see whether the second leaves the first in force). */
#include "text_engine/line_break.h"

#include <stdlib.h>
#include <string.h>

#include <linebreak.h>
#include <linebreakdef.h>

/* Made for the default rules and for Chinese text. */
static LineBreakTables *line_break_made[2];
static const char *const LINE_BREAK_LANGS[2] = {NULL, "zh"};

/* The class of cp in a sorted table of ranges, or LBP_XX. */
static Uint8 line_break_in(const struct LineBreakProperties *table, Sint32 cp) {
    size_t low = 0, high = 0;
    while (table[high].prop != LBP_Undefined)
        high++;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if ((utf32_t)cp < table[mid].start)
            high = mid;
        else if ((utf32_t)cp > table[mid].end)
            low = mid + 1;
        else
            return (Uint8)table[mid].prop;
    }
    return (Uint8)LBP_XX;
}

/* The library's class of cp for lang (null: the default): its language's
 * table first, as the library reads them. */
static Uint8 line_break_lookup(const char *lang, Sint32 cp) {
    if (lang != NULL) {
        for (const struct LineBreakPropertiesLang *map = lb_prop_lang_map; map->lang; map++) {
            if (strncmp(lang, map->lang, map->namelen) != 0)
                continue;
            Uint8 cls = line_break_in(map->lbp, cp);
            if (cls != LBP_XX)
                return cls;
            break;
        }
    }
    return line_break_in(lb_prop_default, cp);
}

Uint8 line_break_class_above(const LineBreakTables *tables, Sint32 cp) {
    return cp < 0 ? (Uint8)LBP_XX : line_break_lookup(tables->lang, cp);
}

/* What the library says at the place before the last of count code points. */
static char line_break_asked(const char *lang, const utf32_t *text, size_t count) {
    char brks[4];
    set_linebreaks_utf32(text, count, lang, brks);
    return brks[count - 2];
}

static int line_break_special(int cls) {
    return cls == LBP_SP || cls == LBP_BK || cls == LBP_CR || cls == LBP_LF || cls == LBP_NL ||
           cls == LBP_CB || cls == LBP_Undefined;
}

static void line_break_make(LineBreakTables *t, const char *lang) {
    t->lang = lang;
    utf32_t first[LINE_BREAK_CLASSES] = {0};
    int have[LINE_BREAK_CLASSES] = {0};
    for (Sint32 cp = 0; cp < 0x10000; cp++) {
        Uint8 cls = line_break_lookup(lang, cp);
        t->classes[cp] = cls;
        /* Surrogates are no characters of a text the layout reads. */
        if (cls < LINE_BREAK_CLASSES && !have[cls] && (cp < 0xD800 || cp > 0xDFFF)) {
            have[cls] = 1;
            first[cls] = (utf32_t)cp;
        }
    }
    t->space = LBP_SP;
    t->mandatory = LBP_BK;
    t->carriage_return = LBP_CR;
    t->line_feed = LBP_LF;
    t->next_line = LBP_NL;
    t->contingent = LBP_CB;
    t->word_joiner = LBP_WJ;
    t->break_after = LBP_BA;
    t->combining = LBP_CM;
    t->ideographic = LBP_ID;
    t->alphabetic = LBP_AL;
    memset(t->pairs, 0, sizeof t->pairs);
    for (int a = 0; a < LINE_BREAK_CLASSES; a++) {
        if (!have[a] || line_break_special(a))
            continue;
        for (int b = 0; b < LINE_BREAK_CLASSES; b++) {
            if (!have[b] || line_break_special(b))
                continue;
            utf32_t pair[2] = {first[a], first[b]}, spaced[3] = {first[a], ' ', first[b]};
            Uint8 entry = 0;
            if (line_break_asked(lang, pair, 2) == LINEBREAK_ALLOWBREAK)
                entry |= LINE_BREAK_DIRECT;
            if (line_break_asked(lang, spaced, 3) == LINEBREAK_ALLOWBREAK)
                entry |= LINE_BREAK_AFTER_SPACES;
            /* Only a combining mark leaves the class before it in force: the
             * library's walk keeps its class through nothing else. */
            if (b == LBP_CM && !(entry & LINE_BREAK_DIRECT)) {
                int transparent = 1;
                for (int x = 0; x < LINE_BREAK_CLASSES && transparent; x++) {
                    if (!have[x] || line_break_special(x))
                        continue;
                    utf32_t three[3] = {first[a], first[b], first[x]},
                            two[2] = {first[a], first[x]};
                    utf32_t four[4] = {first[a], first[b], ' ', first[x]};
                    transparent =
                        line_break_asked(lang, three, 3) == line_break_asked(lang, two, 2);
                    if (transparent) {
                        utf32_t apart[3] = {first[a], ' ', first[x]};
                        transparent =
                            line_break_asked(lang, four, 4) == line_break_asked(lang, apart, 3);
                    }
                }
                if (transparent)
                    entry |= LINE_BREAK_TRANSPARENT;
            }
            t->pairs[a][b] = entry;
        }
    }
}

const LineBreakTables *line_break_tables_for(int chinese) {
    LineBreakTables **made = &line_break_made[chinese != 0];
    if (*made == NULL) {
        init_linebreak();
        LineBreakTables *tables = (LineBreakTables *)malloc(sizeof *tables);
        if (tables == NULL)
            return NULL;
        line_break_make(tables, LINE_BREAK_LANGS[chinese != 0]);
        *made = tables;
    }
    return *made;
}

const LineBreakTables *line_break_tables(void) {
    return line_break_tables_for(0);
}
