// The line-breaking walk of text_engine/line_break.h against libunibreak's
// own answers for whole texts: real books (when the shared books are there),
// made-up Chinese and English, and random code points of every class.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <linebreak.h>
#include <linebreakdef.h>

#include "tests/text_engine/wrapped_books.h"
#include "text_engine/charactron.h"
#include "text_engine/line_break.h"

namespace {

std::vector<Uint32> code_points(const std::string &text) {
    std::vector<Uint32> out;
    Uint32 pos = 0;
    Sint32 cp;
    while ((cp = utf8_next((const Uint8 *)text.data(), &pos, (Uint32)text.size())) >= 0)
        out.push_back((Uint32)cp);
    return out;
}

// The first place where the walk and the library disagree, or "".
// With chinese, the library's rules for Chinese text.
std::string first_difference(const std::vector<Uint32> &text, int chinese = 0) {
    if (text.size() < 2)
        return "";
    std::vector<char> brks(text.size());
    set_linebreaks_utf32(text.data(), text.size(), chinese ? "zh" : nullptr, brks.data());
    const LineBreakTables *tables = line_break_tables_for(chinese);
    LineBreakState state;
    line_break_start(&state);
    for (size_t i = 0; i < text.size(); ++i) {
        int rule = line_break_next(tables, &state, line_break_class(tables, (Sint32)text[i]));
        if (i == 0)
            continue;
        int want = brks[i - 1] == LINEBREAK_ALLOWBREAK  ? LINE_BREAK_ALLOWED
                   : brks[i - 1] == LINEBREAK_MUSTBREAK ? LINE_BREAK_MANDATORY
                                                        : LINE_BREAK_NONE;
        if (rule != want) {
            std::ostringstream where;
            where << "before code point " << i << " (U+" << std::hex << text[i] << " after U+"
                  << text[i - 1] << "): " << std::dec << rule << ", libunibreak " << want;
            return where.str();
        }
    }
    return "";
}

std::string shared_book(const char *name) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    std::ifstream in(std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    return bytes.str();
}

// Every code point has the class of the library's table of classes (for
// Chinese, its table for the language first), walked range by range; code
// points outside every range are of the unknown class.
TEST(LineBreak, EveryCodePointHasTheLibrarysClass) {
    for (int chinese = 0; chinese <= 1; ++chinese) {
        const LineBreakTables *tables = line_break_tables_for(chinese);
        std::vector<int> want(LINE_BREAK_CODE_POINTS, LBP_XX);
        for (const LineBreakProperties *r = lb_prop_default; r->prop != LBP_Undefined; ++r)
            for (utf32_t cp = r->start; cp <= r->end && cp < LINE_BREAK_CODE_POINTS; ++cp)
                want[cp] = r->prop;
        if (chinese)
            for (const LineBreakPropertiesLang *map = lb_prop_lang_map; map->lang; ++map)
                if (strncmp("zh", map->lang, map->namelen) == 0) {
                    for (const LineBreakProperties *r = map->lbp; r->prop != LBP_Undefined; ++r)
                        for (utf32_t cp = r->start; cp <= r->end; ++cp)
                            want[cp] = r->prop;
                    break;
                }
        for (Sint32 cp = 0; cp < LINE_BREAK_CODE_POINTS; ++cp)
            ASSERT_EQ(line_break_class(tables, cp), want[cp])
                << "U+" << std::hex << cp << (chinese ? " as Chinese" : "");
        EXPECT_EQ(line_break_class(tables, -1), LBP_XX);
        EXPECT_EQ(line_break_class(tables, LINE_BREAK_CODE_POINTS), LBP_XX);
        EXPECT_EQ(line_break_class(tables, 0x4E00), tables->ideographic);
        EXPECT_EQ(line_break_class(tables, ' '), tables->space);
    }
}

TEST(LineBreak, RealBooksBreakAsLibunibreakSays) {
    const char *books[] = {"hongloumeng.txt", "war-and-peace.txt", "UTF-8-demo.txt"};
    int read = 0;
    for (const char *name : books) {
        std::string book = shared_book(name);
        if (book.empty())
            continue;
        read++;
        // Paragraph by paragraph, as the layout reads them; the first 2 MB.
        std::vector<Uint32> all = code_points(book.substr(0, 2 << 20));
        std::vector<Uint32> paragraph;
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == '\n') {
                ASSERT_EQ(first_difference(paragraph), "") << name;
                ASSERT_EQ(first_difference(paragraph, 1), "") << name << " as Chinese";
                paragraph.clear();
            } else if (all[i] != '\r') {
                paragraph.push_back(all[i] == '\t' ? ' ' : all[i]);
            }
        }
    }
    if (read == 0)
        GTEST_SKIP() << "the shared books are not there: made-up and random text only";
}

TEST(LineBreak, MadeUpTextBreaksAsLibunibreakSays) {
    for (const std::string &p : chinese_paragraphs(21, 200)) {
        ASSERT_EQ(first_difference(code_points(p)), "");
        ASSERT_EQ(first_difference(code_points(p), 1), "");
    }
    for (const std::string &p : english_paragraphs(22, 200))
        ASSERT_EQ(first_difference(code_points(p)), "");
}

// Random runs of characters of every class the library knows, spaces and
// breaks among them, so that every pair of classes and the spaces and
// combining marks between them are met.
TEST(LineBreak, RandomTextBreaksAsLibunibreakSays) {
    const LineBreakTables *tables = line_break_tables();
    ASSERT_NE(tables, nullptr);
    std::vector<std::vector<Uint32>> of_class(LINE_BREAK_CLASSES);
    // Not U+FFFF, which the library takes for the end of its text.
    for (Uint32 cp = 0; cp < 0xFFFF; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            of_class[line_break_class(tables, (Sint32)cp)].push_back(cp);
    std::vector<int> present;
    for (int c = 0; c < LINE_BREAK_CLASSES; ++c)
        if (!of_class[c].empty())
            present.push_back(c);
    std::mt19937 random(28);
    for (int round = 0; round < 30000; ++round) {
        std::vector<Uint32> text;
        int length = 1 + (int)(random() % 40);
        for (int k = 0; k < length; ++k) {
            unsigned pick = random() % 8;
            if (pick == 0) {
                text.push_back(' ');
            } else if (pick == 1) {
                static const Uint32 QUOTES[] = {0x4E00, 0x2018, 0x2019, 0x201C, 0x201D, 0xFF1A};
                text.push_back(random() % 2 ? 0x4E00 + random() % 0x100 : QUOTES[random() % 6]);
            } else {
                const std::vector<Uint32> &cps = of_class[present[random() % present.size()]];
                text.push_back(cps[random() % cps.size()]);
            }
        }
        ASSERT_EQ(first_difference(text), "") << "round " << round;
        ASSERT_EQ(first_difference(text, 1), "") << "round " << round << " as Chinese";
    }
    // And above the Basic Multilingual Plane.
    std::vector<Uint32> astral = {0x20000, 0x20001, 0x3002, 0x1F600, 'a', 0x1F600, 0x20002};
    EXPECT_EQ(first_difference(astral), "");
}

} // namespace
