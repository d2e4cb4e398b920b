/* build_line_breaks: writes the line-breaking tables of text_engine/line_break.h
 * as C++ source, from libunibreak's own answers.
 *
 *   build_line_breaks <line_break_data.cpp>
 *
 * The build runs it for the system it builds for (under the cross build's
 * emulator), linked against that system's libunibreak, so the tables the
 * layout reads are those of the library the tests hold them to. The tables:
 *   - the class of every code point, from the library's table of classes
 *     (its language's table first, as the library reads them), in blocks of
 *     256 code points, each distinct block stored once;
 *   - for each pair of classes, what the library says between
 *     representatives of them: adjacent, across a space, and whether the
 *     second (a combining mark) leaves the first in force;
 * for the default rules and for those the library keeps for Chinese. */
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <linebreak.h>
#include <linebreakdef.h>

#include "text_engine/line_break.h"

namespace {

const unsigned CODE_POINTS = 0x110000;
const unsigned BLOCK = 256;

/* The class of cp in a sorted table of ranges, or LBP_XX. */
int class_in(const LineBreakProperties *table, size_t count, unsigned cp) {
    size_t low = 0, high = count;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (cp < table[mid].start)
            high = mid;
        else if (cp > table[mid].end)
            low = mid + 1;
        else
            return table[mid].prop;
    }
    return LBP_XX;
}

size_t entries(const LineBreakProperties *table) {
    size_t count = 0;
    while (table[count].prop != LBP_Undefined)
        count++;
    return count;
}

/* The library's class of every code point for lang (null: the default). */
std::vector<unsigned char> classes_of(const char *lang) {
    const LineBreakProperties *own = nullptr;
    if (lang != nullptr)
        for (const LineBreakPropertiesLang *map = lb_prop_lang_map; map->lang; map++)
            if (strncmp(lang, map->lang, map->namelen) == 0) {
                own = map->lbp;
                break;
            }
    const size_t own_count = own ? entries(own) : 0, count = entries(lb_prop_default);
    std::vector<unsigned char> classes(CODE_POINTS);
    for (unsigned cp = 0; cp < CODE_POINTS; cp++) {
        int cls = own ? class_in(own, own_count, cp) : LBP_XX;
        if (cls == LBP_XX)
            cls = class_in(lb_prop_default, count, cp);
        classes[cp] = (unsigned char)cls;
    }
    return classes;
}

/* What the library says at the place before the last of count code points. */
char asked(const char *lang, const utf32_t *text, size_t count) {
    char brks[4];
    set_linebreaks_utf32(text, count, lang, brks);
    return brks[count - 2];
}

bool special(int cls) {
    return cls == LBP_SP || cls == LBP_BK || cls == LBP_CR || cls == LBP_LF || cls == LBP_NL ||
           cls == LBP_CB || cls == LBP_Undefined;
}

typedef unsigned char Pairs[LINE_BREAK_CLASSES][LINE_BREAK_CLASSES];

void pairs_of(const char *lang, const std::vector<unsigned char> &classes, Pairs pairs) {
    utf32_t first[LINE_BREAK_CLASSES] = {0};
    bool have[LINE_BREAK_CLASSES] = {false};
    /* Representatives from the Basic Multilingual Plane, not surrogates, and
     * not U+FFFF, which the library takes for the end of its text. */
    for (unsigned cp = 0; cp < 0xFFFF; cp++)
        if ((cp < 0xD800 || cp > 0xDFFF) && !have[classes[cp]]) {
            have[classes[cp]] = true;
            first[classes[cp]] = cp;
        }
    memset(pairs, 0, sizeof(Pairs));
    for (int a = 0; a < LINE_BREAK_CLASSES; a++) {
        if (!have[a] || special(a))
            continue;
        for (int b = 0; b < LINE_BREAK_CLASSES; b++) {
            if (!have[b] || special(b))
                continue;
            utf32_t pair[2] = {first[a], first[b]}, spaced[3] = {first[a], ' ', first[b]};
            unsigned char entry = 0;
            if (asked(lang, pair, 2) == LINEBREAK_ALLOWBREAK)
                entry |= LINE_BREAK_DIRECT;
            if (asked(lang, spaced, 3) == LINEBREAK_ALLOWBREAK)
                entry |= LINE_BREAK_AFTER_SPACES;
            /* Only a combining mark leaves the class before it in force: the
             * library's walk keeps its class through nothing else. */
            if (b == LBP_CM && !(entry & LINE_BREAK_DIRECT)) {
                bool transparent = true;
                for (int x = 0; x < LINE_BREAK_CLASSES && transparent; x++) {
                    if (!have[x] || special(x))
                        continue;
                    utf32_t three[3] = {first[a], first[b], first[x]},
                            two[2] = {first[a], first[x]};
                    utf32_t four[4] = {first[a], first[b], ' ', first[x]};
                    utf32_t apart[3] = {first[a], ' ', first[x]};
                    transparent = asked(lang, three, 3) == asked(lang, two, 2) &&
                                  asked(lang, four, 4) == asked(lang, apart, 3);
                }
                if (transparent)
                    entry |= LINE_BREAK_TRANSPARENT;
            }
            pairs[a][b] = entry;
        }
    }
}

/* The distinct blocks of 256 classes, and for each language the block of
 * each 256 code points. */
struct Blocks {
    std::vector<std::vector<unsigned char>> stored;
    std::map<std::vector<unsigned char>, unsigned> found;
    unsigned of(const std::vector<unsigned char> &classes, unsigned first) {
        std::vector<unsigned char> block(classes.begin() + first, classes.begin() + first + BLOCK);
        auto known = found.find(block);
        if (known != found.end())
            return known->second;
        found[block] = (unsigned)stored.size();
        stored.push_back(block);
        return (unsigned)stored.size() - 1;
    }
};

void write_array(FILE *out, const char *declaration, const unsigned *values, size_t count) {
    fprintf(out, "%s = {", declaration);
    for (size_t i = 0; i < count; i++)
        fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", values[i]);
    fprintf(out, "\n};\n\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: build_line_breaks <line_break_data.cpp>\n");
        return 2;
    }
    init_linebreak();
    const char *const langs[2] = {nullptr, "zh"};
    Blocks blocks;
    std::vector<unsigned> index[2];
    static Pairs pairs[2];
    unsigned char ascii_class[2][128];
    for (int l = 0; l < 2; l++) {
        std::vector<unsigned char> classes = classes_of(langs[l]);
        for (unsigned char cls : classes)
            if (cls >= LINE_BREAK_CLASSES) {
                fprintf(stderr, "build_line_breaks: libunibreak has more than %d classes\n",
                        LINE_BREAK_CLASSES);
                return 1;
            }
        for (unsigned first = 0; first < CODE_POINTS; first += BLOCK)
            index[l].push_back(blocks.of(classes, first));
        for (unsigned cp = 0; cp < 128; cp++)
            ascii_class[l][cp] = classes[cp];
        pairs_of(langs[l], classes, pairs[l]);
    }
    if (blocks.stored.size() > 0xFFFF) {
        fprintf(stderr, "build_line_breaks: too many distinct blocks\n");
        return 1;
    }
    FILE *out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "/* The line-breaking tables of libunibreak, written by build_line_breaks;\n"
                 " * see text_engine/line_break.h. */\n"
                 "#include \"text_engine/line_break.h\"\n\n");
    fprintf(out, "static const Uint8 LINE_BREAK_BLOCKS[%zu][%u] = {\n", blocks.stored.size(),
            BLOCK);
    for (const std::vector<unsigned char> &block : blocks.stored) {
        fprintf(out, "    {");
        for (unsigned i = 0; i < BLOCK; i++)
            fprintf(out, "%s%u,", i % 32 == 0 ? "\n     " : "", block[i]);
        fprintf(out, "},\n");
    }
    fprintf(out, "};\n\n");
    const char *const names[2] = {"LINE_BREAK_INDEX_DEFAULT", "LINE_BREAK_INDEX_CHINESE"};
    for (int l = 0; l < 2; l++) {
        char declaration[96];
        snprintf(declaration, sizeof declaration, "static const Uint16 %s[%zu]", names[l],
                 index[l].size());
        write_array(out, declaration, index[l].data(), index[l].size());
    }
    /* The class shared by each 64 code points of the Basic Multilingual
     * Plane (the code points of three bytes of UTF-8 with the same first two),
     * indexed by those bytes, or LINE_BREAK_MIXED; also for a class that the
     * rules read otherwise than a pair (a space, a break, a combining mark). */
    const char *const shared_names[2] = {"LINE_BREAK_SHARED_DEFAULT", "LINE_BREAK_SHARED_CHINESE"};
    for (int l = 0; l < 2; l++) {
        std::vector<unsigned> shared(LINE_BREAK_SHARED, LINE_BREAK_MIXED);
        for (unsigned first = 0; first < 0x10000; first += 64) {
            const std::vector<unsigned char> &block = blocks.stored[index[l][first / BLOCK]];
            unsigned cls = block[first % BLOCK];
            for (unsigned cp = first; cp < first + 64; cp++)
                if (block[cp % BLOCK] != cls)
                    cls = LINE_BREAK_MIXED;
            if (cls != LINE_BREAK_MIXED && (special((int)cls) || cls == LBP_CM))
                cls = LINE_BREAK_MIXED;
            unsigned lead = 0xE0 | first >> 12, second = 0x80 | (first >> 6 & 0x3F);
            shared[line_break_shared_index(lead | second << 8)] = cls;
        }
        char declaration[96];
        snprintf(declaration, sizeof declaration, "static const Uint8 %s[%zu]", shared_names[l],
                 shared.size());
        write_array(out, declaration, shared.data(), shared.size());
    }
    fprintf(out, "const LineBreakTables LINE_BREAK_TABLES[2] = {\n");
    for (int l = 0; l < 2; l++) {
        fprintf(out, "    {LINE_BREAK_BLOCKS, %s, %s,\n     {", names[l], shared_names[l]);
        for (int a = 0; a < LINE_BREAK_CLASSES; a++) {
            fprintf(out, "%s{", a == 0 ? "" : ",\n      ");
            for (int b = 0; b < LINE_BREAK_CLASSES; b++)
                fprintf(out, "%s%u", b == 0 ? "" : ",", pairs[l][a][b]);
            fprintf(out, "}");
        }
        fprintf(out, "},\n     {");
        /* For two bytes of ASCII in a row (adjacent, or with spaces between
         * them): whether a break is allowed before the second. */
        const unsigned bits[2] = {LINE_BREAK_DIRECT, LINE_BREAK_AFTER_SPACES};
        for (int kind = 0; kind < 2; kind++) {
            fprintf(out, "%s{", kind ? ",\n     " : "");
            for (unsigned a = 0; a < 128; a++) {
                unsigned long long set[2] = {0, 0};
                for (unsigned b = 0; b < 128; b++)
                    if (pairs[l][ascii_class[l][a]][ascii_class[l][b]] & bits[kind])
                        set[b / 64] |= 1ull << (b % 64);
                fprintf(out, "%s{0x%llxull,0x%llxull}",
                        a == 0  ? ""
                        : a % 4 ? ","
                                : ",\n      ",
                        set[0], set[1]);
            }
            fprintf(out, "}");
        }
        /* Whether no two ASCII letters have a break allowed between them. */
        int letters_join = 1;
        for (unsigned a = 0; a < 128; a++)
            for (unsigned b = 0; b < 128; b++)
                if (((a | 0x20) - 'a') < 26 && ((b | 0x20) - 'a') < 26 &&
                    (pairs[l][ascii_class[l][a]][ascii_class[l][b]] & LINE_BREAK_DIRECT))
                    letters_join = 0;
        fprintf(out, "},\n     %d,", letters_join);
        fprintf(out, "\n     %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d},\n", LBP_SP,
                LBP_BK, LBP_CR, LBP_LF, LBP_NL, LBP_CB, LBP_WJ, LBP_BA, LBP_CM, LBP_ID, LBP_AL,
                LBP_XX, l);
    }
    fprintf(out, "};\n");
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
