// Text runs in both modes on the real SDL, and their agreement with
// charactron_putc and the layout's counted width over the whole font.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/font_support.h"
#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/font_bits.h"

namespace {

// The value alone picks the length and nothing is validated, so surrogates come out as three bytes
// and 0x110000 or 0x1FFFFF as four; the whole-font test relies on that. For 0xE9 the bytes are
// 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
std::string utf8(Uint32 cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6);
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | cp >> 12);
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | cp >> 18);
        s += (char)(0x80 | (cp >> 12 & 0x3F));
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// Takes a copy, so the result is a snapshot that later drawing can't change. It spans the full
// pitch of each row, so any padding bytes are compared too.
std::vector<Uint8> canvas_bytes(const Charactron *ctx) {
    const Uint8 *p = (const Uint8 *)ctx->canvas->pixels;
    return std::vector<Uint8>(p, p + ctx->canvas->pitch * ctx->canvas->h);
}

class TextRunTest : public StandardGridTest {
  protected:
    // Reading starts at byte 0 of the text on each call, but the column and cells left live in
    // ctx, so consecutive calls continue along the line unless place() comes between them.
    int put(const std::string &text, Uint32 *pos_out = nullptr) {
        Uint32 pos = 0;
        int cells = charactron_putrun(ctx, (const Uint8 *)text.data(), &pos, (Uint32)text.size());
        if (pos_out)
            *pos_out = pos;
        return cells;
    }
};

// The text is 1 + 1 + 2 + 1 = 5 cells in 1 + 1 + 3 + 2 = 7 bytes, so a run from column 2 ends at
// column 7 with 38 of the 45 cells left.
TEST_F(TextRunTest, DrawsAndCountsInBothModes) {
    const std::string text = "Ab" + utf8(0x4E00) + utf8(0xE9);
    for (Uint32 flags : {CHARACTRON_DRAW, 0u}) {
        SCOPED_TRACE(flags);
        ctx->flags = CHARACTRON_DRAW;
        charactron_clear(ctx);
        ctx->flags = flags;
        std::vector<Uint8> blank = canvas_bytes(ctx);
        place(2, 1);
        Uint32 pos = 0;
        EXPECT_EQ(put(text, &pos), 5);
        EXPECT_EQ(pos, text.size());
        EXPECT_EQ(ctx->column, 7);
        EXPECT_EQ(ctx->cells_left, 45 - 7);
        EXPECT_EQ(ctx->row, 1);
        if (flags) {
            EXPECT_TRUE(shows(2, 1, 'A'));
            EXPECT_TRUE(shows(3, 1, 'b'));
            EXPECT_TRUE(shows(4, 1, 0x4E00, 0));
            EXPECT_TRUE(shows(5, 1, 0x4E00, 8));
            EXPECT_TRUE(shows(6, 1, 0xE9));
            // The cell just after the run must stay white, which catches ink spilling past the
            // last glyph.
            EXPECT_TRUE(cell_is(ctx, 7, 1, white));
        } else {
            EXPECT_EQ(canvas_bytes(ctx), blank);
        }
    }
}

TEST_F(TextRunTest, ControlsAndMalformedBytesUseNoCell) {
    for (Uint32 flags : {CHARACTRON_DRAW, 0u}) {
        SCOPED_TRACE(flags);
        ctx->flags = flags;
        place(3, 2);
        std::vector<Uint8> before = canvas_bytes(ctx);
        Uint32 pos = 0;
        EXPECT_EQ(put("\t\r\n\x01\x1f", &pos), 0);
        EXPECT_EQ(pos, 5u);
        // The run stops at offset 2, before the trailing stray byte, having used one cell for
        // U+00C0. That moved the pen, so column and cells_left are put back by hand before the
        // next case.
        EXPECT_EQ(put("\xc3\x80\x80", &pos), 1) << "U+00C0 then a stray byte";
        EXPECT_EQ(pos, 2u);
        ctx->column = 3;
        ctx->cells_left = 42;
        EXPECT_EQ(put("\x80\xc3", &pos), 0);
        EXPECT_EQ(pos, 0u) << "malformed bytes at the end are not consumed";
        EXPECT_EQ(put("", &pos), 0);
        EXPECT_EQ(ctx->column, 3);
        EXPECT_EQ(ctx->cells_left, 42);
        // Compared only when measuring, since the drawing pass did put U+00C0 on the canvas.
        if (!flags) {
            EXPECT_EQ(canvas_bytes(ctx), before);
        }
    }
}

// Five cells remain at column 40, so ten letters leave 5 - 10 = -5 and column 50. Only A to E are
// visible, and the row below must stay white because a run doesn't continue there.
TEST_F(TextRunTest, RunPastTheLineIsCountedAndClipped) {
    place(40, 0);
    EXPECT_EQ(put("ABCDEFGHIJ"), 10);
    EXPECT_EQ(ctx->cells_left, -5);
    EXPECT_EQ(ctx->column, 50);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(shows(40 + i, 0, 'A' + i));
    for (int column = 0; column < 40; ++column)
        EXPECT_TRUE(cell_is(ctx, column, 1, white)) << column;
}

TEST_F(TextRunTest, FarOverrunNeitherWrapsTheCountNorTheCanvas) {
    // Cells 4,096 and more past the edge would land back on the canvas through
    // a 16-bit x, and 129 cells past the line would wrap the 8-bit count.
    const std::string text = std::string(45, 'x') + std::string(9000, 'y');
    for (Uint32 flags : {CHARACTRON_DRAW, 0u}) {
        SCOPED_TRACE(flags);
        ctx->flags = flags;
        place(0, 0);
        EXPECT_EQ(put(text), 9045);
        EXPECT_EQ(ctx->cells_left, -128);
        EXPECT_EQ(ctx->column, 9045);
    }
    // The measuring pass comes second and leaves the canvas alone, so this checks what the drawing
    // pass left. At 8 pixels a cell, column 8192 is x = 65536, which is 0 in 16 bits; the run
    // reaches column 9044, so a wrapped x would lay a 'y' over these cells.
    for (int column = 0; column < 45; ++column)
        ASSERT_TRUE(shows(column, 0, 'x')) << column;
}

// Going left, the cells left are column + 1: 31 at column 30, then 28 at column 27 after three
// letters. A wide glyph's image is also laid in writing order, offset 0 at column 27 and offset 8
// at column 26.
TEST_F(TextRunTest, RightToLeft) {
    ctx->direction = -1;
    charactron_clear(ctx);
    place(30, 4);
    EXPECT_EQ(put("abc"), 3);
    EXPECT_EQ(ctx->column, 27);
    EXPECT_EQ(ctx->cells_left, 28);
    EXPECT_TRUE(shows(30, 4, 'a'));
    EXPECT_TRUE(shows(29, 4, 'b'));
    EXPECT_TRUE(shows(28, 4, 'c'));
    EXPECT_EQ(put(utf8(0x4E00)), 2);
    EXPECT_TRUE(shows(27, 4, 0x4E00, 0));
    EXPECT_TRUE(shows(26, 4, 0x4E00, 8));
    EXPECT_EQ(ctx->column, 25);

    ctx->flags = 0;
    EXPECT_EQ(put("ab" + utf8(0x4E00)), 4);
    EXPECT_EQ(ctx->column, 21);
    EXPECT_EQ(ctx->cells_left, 22);
}

TEST_F(TextRunTest, MissingGlyphDrawnFromItsOwnCellCountedByReplacement) {
    // A font in which absent U+E000 is marked wide and its two cells hold
    // their own images: all ink on the left, the right half blank but for
    // pixel row 0.
    std::vector<Uint8> font = build_font();
    const Uint32 cp = 0xE000;
    ASSERT_FALSE(font_has_glyph(font.data(), (Sint32)cp));
    font[CHARACTRON_WIDE_TABLE + (cp >> 3)] |= 1 << (cp & 7);
    // The second half of a wide glyph is at the code point with bit 16 flipped, here 0x1E000. A
    // sheet row holds 256 cells of one byte per pixel row, and a zero bit is ink.
    for (Uint32 g : {cp, cp ^ 0x10000})
        for (int r = 0; r < 16; ++r)
            font[CHARACTRON_SHEET + ((g >> 8) * 16 + r) * 256 + (g & 0xFF)] =
                g == cp ? 0x00 : (r == 0 ? 0x00 : 0xFF);
    open(font.data());

    EXPECT_EQ(put(utf8(cp)), 2);
    EXPECT_TRUE(cell_is(ctx, 0, 0, black));
    EXPECT_EQ(surface_pixel(ctx->canvas, 8, 0), black);
    EXPECT_EQ(surface_pixel(ctx->canvas, 8, 1), white);

    // The same character takes two cells when drawn, by its own wide bit, but one when measured.
    ctx->flags = 0;
    place(0, 1);
    EXPECT_EQ(put(utf8(cp)), 1) << "counted by U+FFFD's wide bit";
    EXPECT_EQ(ctx->column, 1);

    // The bit is changed in the buffer after open() and must take effect without reopening, so the
    // context reads this very vector.
    font[CHARACTRON_WIDE_TABLE + (0xFFFD >> 3)] |= 1 << (0xFFFD & 7);
    place(0, 1);
    EXPECT_EQ(put(utf8(cp)), 2);
    EXPECT_EQ(ctx->column, 2);
}

// Under the font's choices every way of sizing a code point agrees: a run
// measuring, a run drawing, charactron_putc and the layout's counted width,
// and a drawn run shows what charactron_putc shows.
TEST_F(TextRunTest, MeasuringAndDrawingAgreeOverTheWholeFont) {
    std::vector<Uint32> cps;
    for (Uint32 cp = 0; cp <= 0xFFFF; ++cp)
        cps.push_back(cp);
    cps.insert(cps.end(), {0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x1FFFFF});

    // Four cells by two text rows, whitened for each code point: the run draws in row 0 and
    // charactron_putc in row 1, so the two images can be compared on equal ground.
    SDL_Rect strip = {0, 0, 4 * 8, 2 * 16};
    testing::internal::CaptureStderr();
    int mismatches = 0;
    for (Uint32 cp : cps) {
        std::string text = utf8(cp);
        bool dropped = cp == 0xA0 || cp == 0x200B || cp == 0x200D || cp == 0xFEFF;
        int expected = cp < 32 || dropped ? 0 : 1 + font_is_wide(ctx->font, (Sint32)cp);

        ctx->flags = 0;
        place(0, 0);
        int measured = put(text);
        ctx->flags = CHARACTRON_DRAW;
        SDL_FillRect(ctx->canvas, &strip, white);
        place(0, 0);
        int drawn = put(text);
        int put_cells = expected;
        bool same_image = true;
        // Code points of no cells skip charactron_putc; put_cells then keeps the expected value
        // and can't cause a mismatch. A failed call gives -1, which never equals an expected
        // width. Three cells are compared, one more than the widest glyph, to catch spill.
        if (expected) {
            place(0, 1);
            put_cells = charactron_putc(ctx, (Sint32)cp) == 0 ? 45 - ctx->cells_left : -1;
            for (int y = 0; y < 16 && same_image; ++y)
                for (int x = 0; x < 3 * 8; ++x)
                    if (surface_pixel(ctx->canvas, x, y) != surface_pixel(ctx->canvas, x, y + 16))
                        same_image = false;
        }
        if (measured != expected || drawn != expected || put_cells != expected || !same_image) {
            ADD_FAILURE() << std::hex << "U+" << cp << std::dec << ": expected " << expected
                          << " cells, measured " << measured << ", drawn " << drawn << ", putc "
                          << put_cells << (same_image ? "" : ", images differ");
            // Ten failures are enough to show a pattern. Stopping early also skips the values
            // above 0xFFFF at the end of the list, so the check for the warning of 0x1F600
            // (128512) may then fail as well.
            if (++mismatches == 10)
                break;
        }
    }
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("WARNING octet=128512\n"), std::string::npos);
}

} // namespace
