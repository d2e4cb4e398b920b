// The scanner's and the layout's fast paths give exactly what the
// step-by-step paths give: the inline scanner against utf8_next; page tables
// and drawn pages made with the standard font against the same font with the
// fast paths switched off by a wide bit they depend on; and every page, its
// cursor and the warnings written on the way against layout_page_steps, the
// layout one code point at a time.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/font_support.h"
#include "tests/text_engine/layout_grid.h"
#include "tests/text_engine/wrapped_books.h"
#include "text_engine/charactron_record.h"
#include "text_engine/layout_masks.h"
#include "text_engine/layout_steps.h"
#include "text_engine/plain_masks.h"
#include "text_engine/reflow_breaks.h"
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

TEST(FastScanner, EveryMasksVariantAgreesWithThePortableMasks) {
    // Every byte value in every position, then random blocks, then blocks of
    // printable ASCII, spaces and line feeds with one other byte in half of
    // them (where the masks must say there is none, or just that one), one
    // to four blocks to a call.
    std::mt19937 random(11);
    std::vector<Uint8> bytes(5 * 64);
    int variants = 0;
    for (int which = 0; which < PLAIN_MASKS_VARIANTS; ++which) {
        PlainMasks64 masks = plain_masks_variant(which);
        if (masks == nullptr)
            continue;
        ++variants;
        for (int round = 0; round < 256 + 2000 + 1000; ++round) {
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = round < 256 ? (Uint8)(round + i * 97) : (Uint8)random();
            // Every sort, or the first two alone.
            Uint32 blocks = 1 + round % 4;
            if (round >= 256 + 2000) {
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = random() % 8 == 0 ? "\n "[random() % 2] : 0x21 + random() % 94;
                if (round % 2)
                    bytes[random() % (64 * blocks)] = (Uint8)random();
            }
            int sorts = round % 3 ? BYTE_MASKS_SORTS : 2;
            Uint64 rows[BYTE_MASKS_SORTS][5];
            Uint64 *const row_of[BYTE_MASKS_SORTS] = {rows[0], rows[1], rows[2], rows[3]};
            for (int sort = 0; sort < BYTE_MASKS_SORTS; ++sort)
                for (Uint32 k = 0; k <= blocks; ++k)
                    rows[sort][k] = 0x5A5A;
            Uint64 others = masks(bytes.data(), blocks, row_of, sorts);
            // The bytes outside printable ASCII and the space (and the line
            // feed with every sort), from the reference masks.
            Uint64 outside = 0;
            for (Uint32 k = 0; k < blocks; ++k) {
                Uint64 plain[BYTE_MASKS_SORTS];
                utf8_plain_masks64(bytes.data() + 64 * k, plain);
                outside |= ~(plain[BYTE_MASKS_WORDS] | plain[BYTE_MASKS_SPACES] |
                             (sorts > 2 ? plain[BYTE_MASKS_LINE_FEEDS] : 0));
            }
            ASSERT_EQ(others, outside) << "variant " << which << " round " << round;
            for (Uint32 k = 0; k <= blocks; ++k) {
                Uint64 plain[BYTE_MASKS_SORTS];
                utf8_plain_masks64(bytes.data() + 64 * k, plain);
                for (int sort = 0; sort < BYTE_MASKS_SORTS; ++sort)
                    ASSERT_EQ(rows[sort][k], k < blocks && sort < sorts ? plain[sort] : 0x5A5Au)
                        << "variant " << which << " round " << round << " sort " << sort
                        << " block " << k;
            }
        }
    }
    EXPECT_GE(variants, 1) << "the portable masks always run";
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

// Chinese prose as the books have it: runs of CJK with narrow quotation marks,
// ideographic spaces, paragraphs of every length ended by CR LF, indentation
// spaces, tabs, now and then Latin, ASCII, a character above U+FFFF, a
// dropped character or a malformed byte.
std::string cjk_text(unsigned seed, size_t paragraphs) {
    static const char *const CHARS[] = {
        "\xE4\xB8\xAD", "\xE6\x96\x87", "\xE7\xBA\xA2", "\xE6\xA5\xBC", "\xE6\xA2\xA6",
        "\xE3\x80\x82", "\xEF\xBC\x8C", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE3\x80\x80"};
    static const char *const RARE[] = {"\xF0\x9F\x98\x80",
                                       "\xF0\x9F\x98\x81",
                                       "\xC3\xA9",
                                       "abc",
                                       "\xC2\xA0",
                                       "\xE2\x80\x8B",
                                       "\x80",
                                       "\t",
                                       "\xE0\x82\xA0",
                                       "\x01",
                                       "\xEE\x80\x80",
                                       "\xEF\xBF\xBD"};
    static const int LENGTHS[] = {1, 5, 21, 22, 23, 24, 44, 45, 46, 90, 300};
    std::mt19937 random(seed);
    std::string text;
    for (size_t p = 0; p < paragraphs; ++p) {
        text += random() % 2 ? "    " : "\xE3\x80\x80\xE3\x80\x80";
        int length = LENGTHS[random() % 11];
        for (int k = 0; k < length; ++k) {
            text += CHARS[random() % 10];
            if (random() % 40 == 0)
                text += RARE[random() % 12];
            if (random() % 60 == 0)
                text += random() % 2 ? " " : "\n";
        }
        text += random() % 4 ? "\r\n" : "\r\n\r\n";
    }
    return text;
}

// What the faster paths must not be trapped by, and must not get wrong:
// runs of one control, of line feeds and form feeds, of characters above
// U+FFFF, between words.
std::string degenerate_text(unsigned seed, size_t pieces) {
    static const char *const WORDS[] = {"a",  "word", "\xE4\xB8\xAD\xE6\x96\x87",
                                        " ",  "\n",   "\xF0\x9F\x98\x80\xF0\x9F\x98\x82",
                                        "\r", "\t",   "\xC2\xA0"};
    static const char RUNS[] = {'\0', '\x01', '\x1F', '\n', '\f', '\x0B'};
    static const int LENGTHS[] = {1, 2, 3, 10, 44, 45, 46, 47, 90, 91, 92, 200};
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
        if (random() % 2) {
            text += WORDS[random() % 9];
            continue;
        }
        int length = LENGTHS[random() % 12];
        if (random() % 5 == 0) {
            for (int k = 0; k < length; ++k)
                text += "\xF0\x9F\x98\x80";
        } else {
            text.append((size_t)length, RUNS[random() % 6]);
        }
    }
    return text;
}

struct Laid {
    Sint32 end;
    int row, column, cells_left;
    std::vector<std::string> lines;
    bool operator==(const Laid &o) const {
        return end == o.end && row == o.row && column == o.column && cells_left == o.cells_left &&
               lines == o.lines;
    }
};

std::ostream &operator<<(std::ostream &out, const Laid &l) {
    out << "end " << l.end << " at row " << l.row << " column " << l.column << " left "
        << l.cells_left;
    for (const std::string &line : l.lines)
        out << "\n  |" << line << "|";
    return out;
}

using LayoutFunction = int (*)(Charactron *, const SDL_MemSpan *, const Sint32 *, Sint32 *);

// The breaks that pagination and the layouts below follow: null for the
// designed layout.
const ReflowBreaks *reflow_under_test = nullptr;

int layout_fast(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end) {
    return layout_page_reflow(ctx, span, start, end, reflow_under_test);
}

int layout_steps(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *start, Sint32 *end) {
    return layout_page_steps_reflow(ctx, span, start, end, reflow_under_test);
}

Laid lay_page(Charactron *ctx, LayoutFunction layout, const SDL_MemSpan &span, Sint32 start,
              Uint32 flags) {
    Laid laid;
    ctx->flags = flags;
    laid.end = span.length;
    layout(ctx, &span, &start, &laid.end);
    laid.row = ctx->row, laid.column = ctx->column, laid.cells_left = ctx->cells_left;
    if (flags & CHARACTRON_DRAW)
        laid.lines = grid_lines(ctx);
    ctx->flags = CHARACTRON_DRAW;
    return laid;
}

// Every page of the table laid out again, measured and drawn, and the
// warnings written meanwhile.
std::vector<Laid> lay_pages(Charactron *ctx, LayoutFunction layout, const SDL_MemSpan &span,
                            const std::vector<Sint32> &table, std::string *warnings) {
    std::vector<Laid> pages;
    testing::internal::CaptureStderr();
    for (size_t page = 1; page < table.size(); ++page)
        for (Uint32 flags : {0u, CHARACTRON_DRAW})
            pages.push_back(lay_page(ctx, layout, span, table[page], flags));
    *warnings = testing::internal::GetCapturedStderr();
    return pages;
}

// Pagination over layout_page_steps, page after page.
std::vector<Sint32> paginate_steps(Charactron *ctx, const SDL_MemSpan &span,
                                   std::string *warnings) {
    std::vector<Sint32> table = {0};
    ctx->flags = 0;
    testing::internal::CaptureStderr();
    for (Sint32 start = 0; start < span.length;) {
        Sint32 end = span.length;
        layout_steps(ctx, &span, &start, &end);
        if (end <= start)
            break;
        table.push_back(start);
        start = end;
    }
    *warnings = testing::internal::GetCapturedStderr();
    ctx->flags = CHARACTRON_DRAW;
    table[0] = (Sint32)table.size() - 1;
    return table.size() > 1 ? table : std::vector<Sint32>();
}

std::vector<Sint32> paginate_fast(Charactron *ctx, const SDL_MemSpan &span, std::string *warnings) {
    ctx->flags = 0;
    testing::internal::CaptureStderr();
    Sint32 *pages = paginate_reflow(ctx, &span, reflow_under_test, nullptr, nullptr);
    *warnings = testing::internal::GetCapturedStderr();
    ctx->flags = CHARACTRON_DRAW;
    std::vector<Sint32> table;
    if (pages)
        table.assign(pages, pages + pages[0] + 1);
    free(pages);
    return table;
}

struct TextCase {
    const char *name;
    std::string (*make)(unsigned seed, size_t size);
    size_t size;
};

// Hard-wrapped books as reflow meets them: English and Chinese paragraphs
// wrapped at a width of their own, with line feeds, CR LF or lone carriage
// returns, blank lines or indentation by spaces, tabs or U+3000, and now and
// then something else in a line (a tab, a form feed, a malformed byte, a
// character above U+FFFF, a dropped character).
std::string wrapped_text(unsigned seed, size_t sections) {
    static const BookShape SHAPES[] = {{"", "\n", "\n"},
                                       {"", "\r\n", "\r\n"},
                                       {"  ", "", "\n"},
                                       {"\t", "", "\r"},
                                       {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"}};
    static const char *const ODD[] = {"\t", "\f", "\x80", "\xF0\x9F\x98\x80", "\xC2\xA0", "\r",
                                      "\n", " ",  "\x01"};
    std::mt19937 random(seed);
    std::string text;
    for (size_t s = 0; s < sections; ++s) {
        bool chinese = random() % 3 == 0;
        std::vector<std::string> paragraphs =
            chinese ? chinese_paragraphs(seed * 31 + s, 6) : english_paragraphs(seed * 31 + s, 10);
        std::string book = wrapped_book(paragraphs, SHAPES[random() % 5], 20 + (int)(random() % 60),
                                        readable_font().data());
        for (int k = random() % 4; k > 0; --k)
            book.insert(random() % book.size(), ODD[random() % 9]);
        text += book;
    }
    return text;
}

// English as it comes from other machines and other encodings: words
// separated by tabs or spaces, lines ended by CR LF, tab LF, LF or a CR alone,
// now and then a byte from 0x80 up alone (Latin-1) or two of them, a word of
// hundreds of letters, a run of line ends, a control.
std::string foreign_text(unsigned seed, size_t words) {
    static const char *const SEPARATORS[] = {" ",    " ",  "\t", "\t",       "  ",  "\r\n",
                                             "\t\n", "\n", "\r", "\r\n\r\n", "\t\t"};
    static const char *const ODD[] = {"\xE9", "\xFC", "\x80", "\xC3\xA9", "\xE9\xE8",
                                      "\xFF", "\x01", "\x7F", "\f",       "\r\r\n"};
    static const int LENGTHS[] = {1, 3, 5, 8, 44, 45, 46, 47, 56, 57, 63, 64, 65, 91, 92, 300};
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < words; ++i) {
        int length = random() % 6 ? 1 + random() % 9 : LENGTHS[random() % 16];
        for (int k = 0; k < length; ++k) {
            text += (char)('a' + random() % 26);
            if (random() % 17 == 0)
                text += random() % 3 ? "\t" : ODD[random() % 10];
        }
        text += SEPARATORS[random() % 11];
    }
    return text;
}

// Text that the line-breaking rules break otherwise than at spaces, wrapped
// at a width of its own so that reflow joins its lines: words with every
// ASCII punctuation mark inside, before and after them and alone between
// spaces ("well-known", "and/or", "x ,y", "( a", "--"), runs of spaces
// before line ends, and CJK with its punctuation in clusters ("好！”",
// "……", "——") with ASCII among it.
std::string punctuated_text(unsigned seed, size_t paragraphs) {
    static const char MARKS[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    static const char *const CJK[] = {"\xE4\xB8\xAD",
                                      "\xE6\x96\x87",
                                      "\xEF\xBC\x8C",
                                      "\xE3\x80\x82",
                                      "\xE2\x80\x9C",
                                      "\xE2\x80\x9D",
                                      "\xEF\xBC\x81",
                                      "\xE3\x80\x8C",
                                      "\xE3\x80\x8D",
                                      "\xE2\x80\xA6\xE2\x80\xA6",
                                      "\xE2\x80\x94\xE2\x80\x94",
                                      "\xE3\x80\x81",
                                      "\xEF\xBC\x9A",
                                      "a1",
                                      "\"",
                                      "("};
    std::mt19937 random(seed);
    std::vector<std::string> made;
    for (size_t p = 0; p < paragraphs; ++p) {
        std::string paragraph;
        int words = 1 + (int)(random() % 60);
        for (int i = 0; i < words; ++i) {
            if (random() % 4 == 0) {
                for (int k = 1 + (int)(random() % 12); k > 0; --k)
                    paragraph += CJK[random() % 16];
            } else {
                for (int k = 1 + (int)(random() % 9); k > 0; --k)
                    paragraph += random() % 4 ? (char)('a' + random() % 26)
                                              : MARKS[random() % (sizeof MARKS - 1)];
            }
            paragraph += random() % 7 ? " " : random() % 2 ? "  " : " - ";
        }
        made.push_back(paragraph);
    }
    static const BookShape SHAPES[] = {{"", "\n", "\n"}, {"  ", "", "\n"}, {"", "", "\n"}};
    std::string book =
        wrapped_book(made, SHAPES[seed % 3], 20 + (int)(seed * 13 % 50), readable_font().data());
    /* Spaces before some line ends. */
    for (size_t k = book.find('\n'); k != std::string::npos; k = book.find('\n', k + 2))
        if (random() % 5 == 0)
            book.insert(k, " ");
    return book;
}

// Lines as the whole-line paths take them: lines of one short word, alone or
// in runs, prose with a tab for every space, words wider than a line at a line's start
// (around each multiple of a line and one cell, with bytes of no cell in them
// or not), English with every third byte one that begins no sequence, blank
// lines, each ended by LF, CR LF, tab LF or space LF.
std::string lines_text(unsigned seed, size_t lines) {
    static const char *const ENDS[] = {"\n", "\n", "\n", "\r\n", "\t\n", " \n"};
    static const char STRAYS[] = {'\x80', '\xBF', '\xFF', '\xC3', '\xA9'};
    static const int LONG[] = {3,  11, 12, 17, 18, 44, 45, 46, 47,
                               61, 62, 63, 64, 90, 91, 92, 93, 126};
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        std::string line;
        switch (random() % 7) {
        case 0:
        case 1: // one short word
            line.append(1 + random() % 10, (char)('a' + random() % 26));
            break;
        case 6: // a run of short lines, as a list or a poem has them
            for (int k = 20 + random() % 40; k > 0; --k) {
                line.append(1 + random() % 12, (char)('a' + random() % 26));
                if (random() % 4 == 0)
                    line += random() % 2 ? " x" : " ";
                line += ENDS[random() % 6];
            }
            line.pop_back();
            break;
        case 2: // a tab for every space
            for (int words = 1 + random() % 12; words > 0; --words) {
                line.append(1 + random() % 9, (char)('a' + random() % 26));
                if (words > 1)
                    line += random() % 8 ? "\t" : " ";
            }
            break;
        case 3: // a long word, with bytes of no cell in it or not
            for (int k = LONG[random() % 18]; k > 0; --k) {
                line += (char)('a' + random() % 26);
                if (random() % 3 == 0 && random() % 4 == 0)
                    line += random() % 2 ? '\t' : STRAYS[random() % 5];
            }
            break;
        case 4: // every third byte a stray
            for (int words = 1 + random() % 12; words > 0; --words) {
                line.append(1 + random() % 9, (char)('a' + random() % 26));
                line += ' ';
            }
            for (size_t k = 2; k < line.size(); k += 3)
                line[k] = STRAYS[random() % 5];
            break;
        default: // blank
            break;
        }
        text += line + ENDS[random() % 6];
    }
    return text;
}

// Characters of every length over all planes, each length as likely, as a
// book in no script has them: now and then a space or a line feed, a tab, a
// dropped character, an overlong form, a control, a malformed byte.
std::string random_utf8_text(unsigned seed, size_t characters) {
    static const char *const ODD[] = {
        " ",    "\n",   "\t",   "\xC2\xA0",     "\x01", "\xE2\x80\x8B", "\xF0\x80\x80\x80",
        "\xF8", "\x80", "\xC3", "\xEF\xBF\xBD", "  "};
    std::mt19937 random(seed);
    std::string text;
    for (size_t i = 0; i < characters; ++i) {
        if (random() % 40 == 0) {
            text += ODD[random() % 12];
            continue;
        }
        Uint32 cp;
        switch (random() % 4) {
        case 0:
            cp = 0x21 + random() % 94;
            break;
        case 1:
            cp = 0x80 + random() % 0x780;
            break;
        case 2:
            do
                cp = 0x800 + random() % 0xF800;
            while (cp >= 0xD800 && cp <= 0xDFFF);
            break;
        default:
            cp = 0x10000 + random() % 0x100000;
        }
        char utf8[4];
        int size = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (size == 1)
            utf8[0] = (char)cp;
        else {
            for (int k = size - 1; k > 0; --k, cp >>= 6)
                utf8[k] = (char)(0x80 | (cp & 0x3F));
            utf8[0] = (char)((0xF00 >> size) | cp);
        }
        text.append(utf8, (size_t)size);
    }
    return text;
}

const TextCase TEXTS[] = {{"mixed", mixed_text, 400},
                          {"prose", prose_text, 300},
                          {"cjk", cjk_text, 12},
                          {"degenerate", degenerate_text, 60},
                          {"foreign", foreign_text, 400},
                          {"wrapped", wrapped_text, 3},
                          {"lines", lines_text, 300},
                          {"random_utf8", random_utf8_text, 1500},
                          {"punctuated", punctuated_text, 40}};

// How the pages are read: as designed, with reflow at the wrap width the
// measure finds, or at a wrap width made up for any text, so that the rules
// read some of its breaks as soft where the measure would find none.
enum ReflowKind { DESIGNED, REFLOW_MEASURED, REFLOW_MADE_UP };

// Every page of every text, on each grid and in both directions, with the
// build's font and with one in which every glyph is present: the page
// tables, each page's end and cursor, measured and drawn, the drawn pages,
// and the warnings written on the way, byte for byte.
// Pages, cursors and warnings under one variant of the line masks.
void expect_pages_as_step_by_step(int variant, ReflowKind reflow, unsigned seeds);

// Every variant of the line masks that this processor runs, the one it
// chooses with more texts (the masks of each are held equal bit for bit above).
TEST(FastLayout, PagesAndWarningsMatchTheStepByStepLayout) {
    plain_masks_choose(nullptr);
    PlainMasks64 chosen = plain_masks_chosen();
    for (int which = 0; which < PLAIN_MASKS_VARIANTS; ++which) {
        PlainMasks64 masks = plain_masks_variant(which);
        if (masks == nullptr)
            continue;
        plain_masks_choose(masks);
        expect_pages_as_step_by_step(which, DESIGNED, masks == chosen ? 6 : 2);
    }
    plain_masks_choose(nullptr);
}

// With reflow, under the portable masks and the processor's own.
TEST(FastLayout, PagesAndWarningsWithReflowMatchTheStepByStepLayout) {
    for (int which : {(int)PLAIN_MASKS_PORTABLE, -1}) {
        plain_masks_choose(which < 0 ? nullptr : plain_masks_variant(which));
        expect_pages_as_step_by_step(which, REFLOW_MEASURED, 3);
        expect_pages_as_step_by_step(which, REFLOW_MADE_UP, 3);
    }
    plain_masks_choose(nullptr);
}

void expect_pages_as_step_by_step(int variant, ReflowKind reflow, unsigned seeds) {
    SCOPED_TRACE(testing::Message() << "line masks variant " << variant << " reflow " << reflow);
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    const std::vector<Uint8> *fonts[] = {&readable_font(), &build_font()};
    for (const std::vector<Uint8> *font : fonts)
        for (const TextCase &text_case : TEXTS)
            for (unsigned seed = 1; seed <= seeds; ++seed) {
                std::string text = text_case.make(seed, text_case.size);
                SDL_MemSpan span = span_over(text);
                ReflowBreaks made_up = {span.length, (Sint32)(2 + seed * 37 % 80),
                                        3,           (int)(seed % 2),
                                        0,           (int)(seed % 3 == 0)};
                for (const GridCase &g : GRIDS) {
                    SCOPED_TRACE(testing::Message()
                                 << (font == fonts[0] ? "readable" : "build") << " font, "
                                 << text_case.name << " seed " << seed << " grid " << g.columns
                                 << "x" << g.rows << " direction " << g.direction);
                    Grid grid = grid_open(font->data(), g.columns, g.rows);
                    Charactron *ctx = grid.ctx;
                    ASSERT_NE(ctx, nullptr);
                    ctx->direction = (Sint8)g.direction;
                    ReflowBreaks *measured = reflow == REFLOW_MEASURED
                                                 ? reflow_measure(ctx, &span, nullptr, nullptr)
                                                 : nullptr;
                    reflow_under_test = reflow == REFLOW_MADE_UP ? &made_up : measured;
                    std::string fast_warnings, steps_warnings;
                    std::vector<Sint32> table = paginate_fast(ctx, span, &fast_warnings);
                    Laid fast_last = {ctx->row, ctx->row, ctx->column, ctx->cells_left, {}};
                    std::vector<Sint32> steps = paginate_steps(ctx, span, &steps_warnings);
                    Laid steps_last = {ctx->row, ctx->row, ctx->column, ctx->cells_left, {}};
                    ASSERT_EQ(table, steps);
                    EXPECT_EQ(fast_warnings, steps_warnings);
                    EXPECT_EQ(fast_last, steps_last) << "the cursor pagination leaves";
                    std::vector<Laid> fast =
                        lay_pages(ctx, layout_fast, span, table, &fast_warnings);
                    std::vector<Laid> slow =
                        lay_pages(ctx, layout_steps, span, table, &steps_warnings);
                    ASSERT_EQ(fast.size(), slow.size());
                    for (size_t i = 0; i < fast.size(); ++i)
                        ASSERT_EQ(fast[i], slow[i])
                            << "page " << 1 + i / 2 << (i % 2 ? " drawn" : " measured");
                    EXPECT_EQ(fast_warnings, steps_warnings) << "laying out the pages again";
                    reflow_under_test = nullptr;
                    reflow_free(measured);
                    grid_close(grid);
                }
            }
}

} // namespace

namespace {

// One record of masks kept over pages of two texts, from starts that go
// forwards and back, with limits short of the end: each page as
// layout_page_steps lays it out, and a long text paginated through the
// record page after page, so that its buffer fills and slides many times.
// As designed, and with reflow over hard-wrapped books (the record then
// keeps the line feeds it has read too).
TEST(FastLayout, MasksKeptFromPageToPageGiveTheStepByStepPages) {
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    const std::string plain[] = {prose_text(5, 3000), prose_text(6, 200) + mixed_text(7, 300)};
    const std::string wrapped[] = {wrapped_text(8, 6) + punctuated_text(9, 60),
                                   wrapped_text(10, 2) + foreign_text(11, 300)};
    for (ReflowKind reflow : {DESIGNED, REFLOW_MEASURED, REFLOW_MADE_UP}) {
        const std::string *texts = reflow == DESIGNED ? plain : wrapped;
        std::mt19937 random(13);
        for (const GridCase &g : {GridCase{45, 24, 0}, GridCase{10, 3, -1}, GridCase{62, 6, 0}}) {
            SCOPED_TRACE(testing::Message()
                         << "grid " << g.columns << "x" << g.rows << " reflow " << reflow);
            Grid grid = grid_open(readable_font().data(), g.columns, g.rows);
            Charactron *ctx = grid.ctx;
            ASSERT_NE(ctx, nullptr);
            ctx->direction = (Sint8)g.direction;
            ctx->flags = 0;
            SDL_MemSpan spans[2] = {span_over(texts[0]), span_over(texts[1])};
            ReflowBreaks *measured[2] = {nullptr, nullptr};
            const ReflowBreaks *breaks[2] = {nullptr, nullptr};
            ReflowBreaks made_up = {spans[0].length, 60, 3, 0, 0, 0};
            for (int t = 0; t < 2; ++t) {
                if (reflow == REFLOW_MEASURED)
                    measured[t] = reflow_measure(ctx, &spans[t], nullptr, nullptr);
                breaks[t] = reflow == REFLOW_MEASURED  ? measured[t]
                            : reflow == REFLOW_MADE_UP ? &made_up
                                                       : nullptr;
            }
            LayoutMasks masks;
            layout_masks_start(&masks);
            testing::internal::CaptureStderr();
            for (int round = 0; round < 600; ++round) {
                const int t = round % 7 == 0;
                const SDL_MemSpan &span = spans[t];
                Sint32 start = (Sint32)(random() % span.length);
                Sint32 limit = round % 3 ? span.length : start + (Sint32)(random() % 400);
                limit = limit < span.length ? limit : span.length;
                Sint32 end = limit;
                layout_page_masked(ctx, &span, &start, &end, breaks[t], &masks);
                Laid kept = {end, ctx->row, ctx->column, ctx->cells_left, {}};
                end = limit;
                layout_page_steps_reflow(ctx, &span, &start, &end, breaks[t]);
                Laid steps = {end, ctx->row, ctx->column, ctx->cells_left, {}};
                ASSERT_EQ(kept, steps)
                    << "round " << round << " start " << start << " limit " << limit;
            }
            for (Sint32 start = 0; start < spans[0].length;) {
                Sint32 end = spans[0].length;
                layout_page_masked(ctx, &spans[0], &start, &end, breaks[0], &masks);
                Laid kept = {end, ctx->row, ctx->column, ctx->cells_left, {}};
                Sint32 steps_end = spans[0].length;
                layout_page_steps_reflow(ctx, &spans[0], &start, &steps_end, breaks[0]);
                Laid steps = {steps_end, ctx->row, ctx->column, ctx->cells_left, {}};
                ASSERT_EQ(kept, steps) << "start " << start;
                if (end <= start)
                    break;
                start = end;
            }
            testing::internal::GetCapturedStderr();
            for (ReflowBreaks *m : measured)
                reflow_free(m);
            grid_close(grid);
        }
    }
}

// Reflowed pages that end less than two blocks after they begin, each after
// the last with the record kept: near the limit a row starts the masks
// again where it begins, and the word the row before moves on is then
// checked from masks that begin past it (it once read them 512 MiB away).
TEST(FastLayout, ShortReflowedPagesReadTheMasksOnlyWhereTheyBegin) {
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    const std::string text = wrapped_text(10, 2) + foreign_text(11, 300);
    for (const GridCase &g : {GridCase{10, 3, -1}, GridCase{10, 3, 0}, GridCase{17, 5, 0}}) {
        SCOPED_TRACE(testing::Message() << "grid " << g.columns << "x" << g.rows);
        Grid grid = grid_open(readable_font().data(), g.columns, g.rows);
        Charactron *ctx = grid.ctx;
        ASSERT_NE(ctx, nullptr);
        ctx->direction = (Sint8)g.direction;
        ctx->flags = 0;
        SDL_MemSpan span = span_over(text);
        ReflowBreaks *breaks = reflow_measure(ctx, &span, nullptr, nullptr);
        ASSERT_NE(breaks, nullptr);
        LayoutMasks masks;
        layout_masks_start(&masks);
        testing::internal::CaptureStderr();
        for (Sint32 from = 0; from + 64 < span.length; from++) {
            Sint32 start = from;
            Sint32 limit = from + 64 + from * 7 % 67;
            limit = limit < span.length ? limit : span.length;
            Sint32 end = limit;
            layout_page_masked(ctx, &span, &start, &end, breaks, &masks);
            Laid kept = {end, ctx->row, ctx->column, ctx->cells_left, {}};
            end = limit;
            layout_page_steps_reflow(ctx, &span, &start, &end, breaks);
            Laid steps = {end, ctx->row, ctx->column, ctx->cells_left, {}};
            ASSERT_EQ(kept, steps) << "start " << start << " limit " << limit;
        }
        testing::internal::GetCapturedStderr();
        reflow_free(breaks);
        grid_close(grid);
    }
}

// A word wider than a line near the end of the book, with bytes of no cell
// in it: its look ahead starts the masks again past the word's start, which
// is then read from the masks again (it once read them 512 MiB away).
TEST(FastLayout, AWordThatLooksAheadNearTheEndLeavesMasksItCanReadAgain) {
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    std::string word(232, 'x');
    word[71] = '\xAB';
    word[181] = '\x01';
    word[182] = '\xB9';
    for (const GridCase &g : {GridCase{71, 12, 0}, GridCase{45, 24, 0}, GridCase{20, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "grid " << g.columns << "x" << g.rows);
        Grid grid = grid_open(readable_font().data(), g.columns, g.rows);
        Charactron *ctx = grid.ctx;
        ASSERT_NE(ctx, nullptr);
        for (const std::string &text : {word, "a few words " + word, word + " end\n"}) {
            SDL_MemSpan span = span_over(text);
            std::string fast_warnings, steps_warnings;
            std::vector<Sint32> table = paginate_fast(ctx, span, &fast_warnings);
            ASSERT_EQ(table, paginate_steps(ctx, span, &steps_warnings));
            for (size_t page = 1; page < table.size(); ++page)
                ASSERT_EQ(lay_page(ctx, layout_page, span, table[page], 0),
                          lay_page(ctx, layout_page_steps, span, table[page], 0))
                    << "page " << page;
        }
        grid_close(grid);
    }
}

// Books with runs long enough that pagination remembers where they end, and
// a word of megabytes: each page of the table, drawn after pagination, as
// step by step; the tables too.
TEST(FastLayout, PagesAfterLongRunsAndInsideLongWordsMatchTheStepByStepLayout) {
    SDL_Surface *display = standard_display();
    ASSERT_NE(display, nullptr);
    const std::string runs[] = {
        "a few words\n\nhere\n" + std::string(2 << 20, '\n') + "and after them\n",
        "a few words\r\n" + std::string(3 << 20, '\n').replace(0, 1, "\r") + "end",
        std::string(600 << 10, '\n') + std::string(1 << 20, '\f') + "\t\r" + "words",
        "words " + std::string(2 << 20, '\0') + " end",
        "words " + std::string(3 << 20, 'x') + "\tend",
    };
    Grid grid = grid_open(readable_font().data(), 45, 24);
    Charactron *ctx = grid.ctx;
    ASSERT_NE(ctx, nullptr);
    for (size_t r = 0; r < sizeof runs / sizeof runs[0]; ++r) {
        SCOPED_TRACE(testing::Message() << "book " << r);
        SDL_MemSpan span = span_over(runs[r]);
        std::string fast_warnings, steps_warnings;
        std::vector<Sint32> table = paginate_fast(ctx, span, &fast_warnings);
        ASSERT_EQ(table, paginate_steps(ctx, span, &steps_warnings));
        for (size_t page = 1; page < table.size(); page += 1 + table.size() / 64)
            for (Uint32 flags : {0u, CHARACTRON_DRAW})
                ASSERT_EQ(lay_page(ctx, layout_page, span, table[page], flags),
                          lay_page(ctx, layout_page_steps, span, table[page], flags))
                    << "page " << page;
    }
    grid_close(grid);
}

} // namespace
