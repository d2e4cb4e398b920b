// The scanner's and the layout's fast paths give exactly what the
// step-by-step paths give: the inline scanner against utf8_next, and page
// tables and drawn pages made with the standard font against the same font
// with the fast paths switched off by a wide bit they depend on.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/font_support.h"
#include "tests/text_engine/layout_grid.h"
#include "text_engine/utf8_runs.h"

namespace {

// Bytes that matter to the scanner: ASCII, separators, continuation bytes,
// leads of every length, the pieces of the dropped characters and bytes no
// row accepts.
const Uint8 INTERESTING[] = {0x00, 0x09, 0x0A, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0x82, 0x8A,
                             0x8B, 0x8C, 0x8D, 0xA0, 0xBB, 0xBF, 0xC0, 0xC2, 0xC3, 0xDF,
                             0xE0, 0xE2, 0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF7, 0xF8, 0xFF};

struct Scan {
    Sint32 cp;
    Uint32 pos;
};

Scan scan_slow(const Uint8 *bytes, Uint32 pos, Uint32 end) {
    Sint32 cp = utf8_next(bytes, &pos, end);
    return {cp, pos};
}

Scan scan_inline(const Uint8 *bytes, Uint32 pos, Uint32 end) {
    Sint32 cp = utf8_next_inline(bytes, &pos, end);
    return {cp, pos};
}

TEST(FastScanner, InlineScannerAgreesWithTheScanner) {
    // Every lead byte before every pair of interesting bytes and a fourth,
    // with the range ending after each of the four.
    testing::internal::CaptureStderr();
    Uint8 bytes[5] = {};
    for (int lead = 0; lead < 256; ++lead)
        for (Uint8 b1 : INTERESTING)
            for (Uint8 b2 : INTERESTING)
                for (Uint8 b3 : {(Uint8)0x41, (Uint8)0x80, (Uint8)0xE2}) {
                    bytes[0] = (Uint8)lead, bytes[1] = b1, bytes[2] = b2, bytes[3] = b3;
                    for (Uint32 end = 0; end <= 4; ++end) {
                        Scan slow = scan_slow(bytes, 0, end);
                        Scan fast = scan_inline(bytes, 0, end);
                        ASSERT_EQ(fast.cp, slow.cp)
                            << std::hex << lead << " " << +b1 << " " << +b2 << " end " << end;
                        ASSERT_EQ(fast.pos, slow.pos)
                            << std::hex << lead << " " << +b1 << " " << +b2 << " end " << end;
                    }
                }
    testing::internal::GetCapturedStderr();
}

TEST(FastScanner, AsciiRunStopsAtTheFirstByteOutsideTheRange) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<Uint8> bytes(random() % 70);
        for (Uint8 &b : bytes)
            b = random() % 8 ? (Uint8)(0x21 + random() % 94) : INTERESTING[random() % 30];
        Uint32 end = (Uint32)bytes.size();
        Uint32 at = end ? (Uint32)(random() % end) : 0;
        for (Uint8 floor : {(Uint8)0x1F, (Uint8)0x20}) {
            Uint32 expected = 0;
            while (at + expected < end && bytes[at + expected] > floor &&
                   bytes[at + expected] < 0x7F)
                ++expected;
            EXPECT_EQ(utf8_ascii_run(bytes.data(), at, end, floor), expected) << round;
        }
    }
}

// A text of words, separators, controls, CJK, dropped characters and
// malformed bytes, without '~' (whose wide bit switches the runs off).
std::string mixed_text(unsigned seed, size_t pieces) {
    static const char *const PARTS[] = {
        " ",
        "  ",
        "\n",
        "\n\n",
        "\f",
        "\t",
        "\r\n",
        "\x01",
        "\x7F",
        "word",
        "of",
        "a",
        "Chapter",
        "\xC3\xA9t\xC3\xA9",
        "\xE7\xBA\xA2\xE6\xA5\xBC\xE6\xA2\xA6",
        "\xE3\x80\x80",
        "\xC2\xA0",
        "\xE2\x80\x8B",
        "\xE2\x80\x8D",
        "\xEF\xBB\xBF",
        "\xE0\x82\xA0",
        "\xE2\x80\x8C",
        "\x80",
        "\xC3",
        "\xE2\x82",
        "\xFF",
        "\xF8\x80\x80\x80",
        "\xC0\x8A",
        "\xED\xA0\x80",
        "\xEE\x80\x80",
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
        if (random() % 2)
            text += PARTS[random() % (sizeof PARTS / sizeof PARTS[0])];
        else
            text += (char)(0x21 + random() % 93); // '!' .. '}'
    }
    return text;
}

// Prose: words of every length up to more than a line, single and double
// spaces, line feeds and blank lines, with now and then something that is not
// printable ASCII next to a word (an accent, CJK, a no-break space, a tab, a
// carriage return, a form feed). No '~'.
std::string prose_text(unsigned seed, size_t words) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz,.;'\"-!?0123456789";
    static const int LENGTHS[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 17,
                                  18, 19, 20, 44, 45, 46, 61, 62, 63, 64, 65, 90};
    static const char *const SEPARATORS[] = {" ", " ", " ", " ", " ", "  ", "\n", "\n", "\n\n"};
    static const char *const OTHERS[] = {
        "\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xC2\xA0", "\t", "\r\n", "\f", "\x01"};
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < words; ++i) {
        int length = random() % 5 ? 1 + random() % 9 : LENGTHS[random() % 25];
        for (int k = 0; k < length; ++k)
            text += LETTERS[random() % (sizeof LETTERS - 1)];
        if (random() % 25 == 0)
            text += OTHERS[random() % 7];
        text += SEPARATORS[random() % 9];
    }
    return text;
}

struct Outcome {
    std::vector<Sint32> table;
    std::vector<std::vector<std::string>> pages; // each page drawn again, read back
    std::vector<Sint32> drawn_ends;
};

Outcome lay_out(const std::vector<Uint8> &font, const std::string &text, int columns, int rows,
                int direction) {
    Outcome out;
    Grid grid = grid_open(font.data(), columns, rows);
    grid.ctx->direction = (Sint8)direction;
    SDL_MemSpan span = span_over(text);
    Sint32 *table = paginate(grid.ctx, &span);
    if (table) {
        out.table.assign(table, table + table[0] + 1);
        for (Sint32 page = 1; page <= table[0]; ++page) {
            Sint32 start = table[page], end = span.length;
            layout_page(grid.ctx, &span, &start, &end);
            out.drawn_ends.push_back(end);
            out.drawn_ends.push_back(grid.ctx->row * 1000 + grid.ctx->column);
            out.drawn_ends.push_back(grid.ctx->cells_left);
            out.pages.push_back(grid_lines(grid.ctx));
        }
        free(table);
    }
    grid_close(grid);
    return out;
}

std::vector<Uint8> with_wide_bit(std::vector<Uint8> font, Uint32 cp) {
    font[CHARACTRON_WIDE_TABLE + (cp >> 3)] |= (Uint8)(1 << (cp & 7));
    return font;
}

struct Variant {
    const char *name;
    Uint32 wide_code_point; // set wide in the copy; the text never holds it
};

// '~' wide: no printable-ASCII runs at all. U+FFFD wide: runs in the layout,
// but measured words go through the scanner (the texts hold no code point
// the font lacks, so U+FFFD's width never counts).
const Variant VARIANTS[] = {{"no_ascii_runs", '~'}, {"no_plain_measure", 0xFFFD}};

struct GridCase {
    int columns, rows, direction;
};

const GridCase GRIDS[] = {{45, 24, 0}, {10, 3, 0}, {10, 3, -1}, {2, 1, 0},  {17, 5, -1},
                          {62, 6, 0},  {63, 6, 0}, {1, 4, 0},   {127, 2, 0}};

TEST(FastLayout, PagesMatchThoseOfTheStepByStepPaths) {
    SDL_Surface *display = standard_display(); // brings up SDL on the dummy driver
    ASSERT_NE(display, nullptr);
    const std::vector<Uint8> &font = readable_font();
    testing::internal::CaptureStderr();
    for (const Variant &variant : VARIANTS) {
        std::vector<Uint8> slow_font = with_wide_bit(font, variant.wide_code_point);
        for (unsigned seed = 1; seed <= 24; ++seed) {
            std::string text =
                seed % 2 ? mixed_text(seed, 40 + seed * 30) : prose_text(seed, seed * 40);
            for (const GridCase &g : GRIDS) {
                Outcome fast = lay_out(font, text, g.columns, g.rows, g.direction);
                Outcome slow = lay_out(slow_font, text, g.columns, g.rows, g.direction);
                SCOPED_TRACE(testing::Message()
                             << variant.name << " seed " << seed << " grid " << g.columns << "x"
                             << g.rows << " direction " << g.direction);
                EXPECT_EQ(fast.table, slow.table);
                EXPECT_EQ(fast.drawn_ends, slow.drawn_ends);
                EXPECT_EQ(fast.pages, slow.pages);
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

} // namespace
