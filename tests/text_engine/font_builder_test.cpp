// The font builder on small .hex fixtures, and the build's unifont.bin
// against the unifont.hex it was made from.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/program_run.h"
#include "tests/support/system_test.h"
#include "tests/text_engine/font_support.h"
#include "text_engine/charactron.h"

namespace {

// Each table packs one bit per code point, lowest bit first: 0x41 is bit 1 of byte 8.
int table_bit(const std::vector<Uint8> &font, Uint32 table, Uint32 cp) {
    return (font[table + (cp >> 3)] >> (cp & 7)) & 1;
}

// The sheet is 256 cells across with one byte per cell row, so the sixteen rows of a cell lie 256
// bytes apart. Cell 0x4E00 starts at sheet offset 0x4E * 16 * 256; numbers from 0x10000 up reach
// right halves.
std::vector<Uint8> cell(const std::vector<Uint8> &font, Uint32 g) {
    std::vector<Uint8> rows;
    for (Uint32 r = 0; r < 16; ++r)
        rows.push_back(font[CHARACTRON_SHEET + ((g >> 8) * 16 + r) * 256 + (g & 0xFF)]);
    return rows;
}

// The inverted bytes of a .hex bitmap: every step-th byte from first.
std::vector<Uint8> inverted(const std::string &digits, int first, int step) {
    std::vector<Uint8> rows;
    // first and step count bytes while i counts hex digits, hence the doubling. Step 1 reads a
    // narrow bitmap; step 2 takes the left half of a wide one from byte 0 or the right half from
    // byte 1. Digits 18 come out as 0xE7.
    for (size_t i = first * 2; i < digits.size(); i += step * 2)
        rows.push_back((Uint8)~std::stoul(digits.substr(i, 2), nullptr, 16));
    return rows;
}

struct Built {
    int status = -1;
    std::vector<Uint8> bytes;
    bool exists = false;
};

class FontBuilderTest : public testing::Test {
  protected:
    void SetUp() override {
        dir = make_temporary_folder("lectov-font-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so both files go first. If a test never made one of
        // them, std::remove just fails and the result is ignored.
        std::remove((dir + "/in.hex").c_str());
        std::remove((dir + "/out.bin").c_str());
        rmdir(dir.c_str());
    }
    Built build(const std::string &hex) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the builder starts.
        std::ofstream(dir + "/in.hex", std::ios::binary) << hex;
        ProgramRun run = program_run(LECTOV_TEST_BUILD_FONT, {dir + "/in.hex", dir + "/out.bin"});
        Built built;
        built.status = run.status;
        errors = run.errors;
        std::ifstream in(dir + "/out.bin", std::ios::binary);
        built.exists = (bool)in;
        built.bytes.assign(std::istreambuf_iterator<char>(in), {});
        return built;
    }

    std::string dir;
    std::string errors;
};

const std::string A = "0000000018242442427E424242420000";
const std::string LOWER_B = "0000004040405c6242424242625c0000";
const std::string Y_DIAERESIS = "00002424000042424242261A02023C00";
const std::string REPLACEMENT = "0000007E665A5A7A76767E76767E0000";
// The halves differ, as in row 0001 with 00 on the left and 01 on the right, so swapped halves
// would fail the test.
const std::string WIDE = "00000000000000000000000000007FFE8001FFFF0001800000000000000000C3";
const std::string CONTROL = "AAAA00018000000180004A51EA505A51C99E0001800000018000000180005555";

TEST_F(FontBuilderTest, LaysOutTablesAndSheet) {
    // One line ends in \r\n and must parse like the rest. 1F600 lies beyond the 16-bit tables: the
    // build must still succeed, and a code point cut to 16 bits would show up as 0xF600 in the
    // exact list below.
    Built built = build("0001:" + CONTROL + "\n" + "0041:" + A + "\r\n" + "0062:" + LOWER_B + "\n" +
                        "00FF:" + Y_DIAERESIS + "\n" + "4E00:" + WIDE + "\n" +
                        "FFFD:" + REPLACEMENT + "\n" + "1F600:" + A + "\n");
    ASSERT_EQ(built.status, 0) << errors;
    ASSERT_EQ(built.bytes.size(), (size_t)CHARACTRON_FONT_SIZE);
    const std::vector<Uint8> &font = built.bytes;

    std::vector<Uint32> present, wide;
    for (Uint32 cp = 0; cp <= 0xFFFF; ++cp) {
        if (table_bit(font, CHARACTRON_PRESENCE_TABLE, cp))
            present.push_back(cp);
        if (table_bit(font, CHARACTRON_WIDE_TABLE, cp))
            wide.push_back(cp);
    }
    EXPECT_EQ(present, (std::vector<Uint32>{0x0001, 0x0041, 0x0062, 0x00FF, 0x4E00, 0xFFFD}));
    EXPECT_EQ(wide, (std::vector<Uint32>{0x4E00})) << "a C0 control stays narrow";

    EXPECT_EQ(cell(font, 0x41), inverted(A, 0, 1));
    EXPECT_EQ(cell(font, 0x62), inverted(LOWER_B, 0, 1));
    EXPECT_EQ(cell(font, 0xFF), inverted(Y_DIAERESIS, 0, 1));
    EXPECT_EQ(cell(font, 0x4E00), inverted(WIDE, 0, 2));
    EXPECT_EQ(cell(font, 0x14E00), inverted(WIDE, 1, 2));
    // Only the left half of the 16-pixel control bitmap is kept; its right cell, 0x10001, must be
    // blank.
    EXPECT_EQ(cell(font, 0x0001), inverted(CONTROL, 0, 2));

    const std::vector<Uint8> blank(16, 0xFF);
    // Code points without a glyph hold the replacement picture in their left cell, although their
    // presence bit is clear.
    for (Uint32 cp : {0x0000u, 0x0042u, 0x00FEu, 0x4E01u, 0xD800u, 0xFFFFu})
        EXPECT_EQ(cell(font, cp), inverted(REPLACEMENT, 0, 1)) << std::hex << cp;
    for (Uint32 g : {0x10001u, 0x10041u, 0x10042u, 0x1FFFDu, 0x1FFFFu})
        EXPECT_EQ(cell(font, g), blank) << std::hex << g;
}

TEST_F(FontBuilderTest, RefusesBadInput) {
    struct BadCase {
        const char *name;
        std::string hex;
        const char *message;
    };
    // The first three cases carry a valid replacement glyph, so only the bad line can cause the
    // refusal. The G case has all 32 characters, which leaves the digit, not the length, as the
    // error.
    const BadCase cases[] = {
        {"short bitmap", "FFFD:" + REPLACEMENT + "\n0041:0000\n", "in.hex:2:"},
        {"not hex", "0041:" + std::string(31, '0') + "G\nFFFD:" + REPLACEMENT + "\n", "in.hex:1:"},
        {"no code point", ":" + A + "\nFFFD:" + REPLACEMENT + "\n", "in.hex:1:"},
        {"no replacement glyph", "0041:" + A + "\n", "U+FFFD"},
        {"wide replacement glyph", "FFFD:" + WIDE + "\n", "U+FFFD"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Built built = build(c.hex);
        EXPECT_NE(built.status, 0);
        // The cases share one folder, so an output left by one would also fail this check in those
        // after it.
        EXPECT_FALSE(built.exists);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST_F(FontBuilderTest, RefusesAMissingInput) {
    // Runs the program directly because build() would create its input first.
    ProgramRun run = program_run(LECTOV_TEST_BUILD_FONT, {dir + "/absent.hex", dir + "/out.bin"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors, "");
    EXPECT_FALSE(std::ifstream(dir + "/out.bin"));
}

// Every listed glyph of the real unifont.hex is present, wide exactly when it
// is 16 pixels wide and not a C0 control, and nothing else is present.
TEST(BuildFontTest, MatchesUnifontHex) {
    const std::vector<Uint8> &font = build_font();
    // table_bit does no bounds check, so the size is settled before the loop.
    ASSERT_EQ(font.size(), (size_t)CHARACTRON_FONT_SIZE) << LECTOV_TEST_FONT;
    const std::map<Uint32, HexGlyph> &hex = unifont_hex();
    ASSERT_FALSE(hex.empty()) << LECTOV_TEST_UNIFONT_HEX;
    for (Uint32 cp = 0; cp <= 0xFFFF; ++cp) {
        auto it = hex.find(cp);
        bool listed = it != hex.end();
        bool wide = listed && it->second.width == 16 && cp >= 0x20;
        ASSERT_EQ(table_bit(font, CHARACTRON_PRESENCE_TABLE, cp), listed) << std::hex << cp;
        ASSERT_EQ(table_bit(font, CHARACTRON_WIDE_TABLE, cp), wide) << std::hex << cp;
    }
}

} // namespace
