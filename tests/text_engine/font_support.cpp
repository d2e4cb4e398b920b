/*
 * Gives the text engine tests their reference data and their view of the canvas. The built font
 * and the parsed .hex glyphs are each loaded once, on first use, and shared by later callers. The
 * fixture opens a Charactron with that font on the standard display, and its checks read canvas
 * pixels back and compare them with the .hex rows, so drawing is judged against the source glyphs
 * rather than the built font.
 */
#include "tests/text_engine/font_support.h"

#include "text_engine/charactron_record.h"
#include "text_engine/display_profile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

// A file that can't be read gives an empty vector, which callers detect by its size.
const std::vector<Uint8> &build_font() {
    static const std::vector<Uint8> bytes = [] {
        std::ifstream in(LECTOV_TEST_FONT, std::ios::binary);
        return std::vector<Uint8>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

const std::map<Uint32, HexGlyph> &unifont_hex() {
    static const std::map<Uint32, HexGlyph> glyphs = [] {
        std::map<Uint32, HexGlyph> parsed;
        std::ifstream in(LECTOV_TEST_UNIFONT_HEX);
        std::string line;
        while (std::getline(in, line)) {
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string bits = line.substr(colon + 1);
            // The length decides the width, so a trailing \r must go: 65 characters would be taken
            // for a narrow glyph.
            while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' '))
                bits.pop_back();
            HexGlyph glyph;
            glyph.width = bits.size() == 64 ? 16 : 8;
            size_t digits = glyph.width / 4;
            for (int r = 0; r < 16; ++r) {
                Uint16 row = (Uint16)std::stoul(bits.substr(r * digits, digits), nullptr, 16);
                // Narrow rows move to the high byte, so the leftmost pixel is bit 15 at either
                // width: 0x18 becomes 0x1800.
                glyph.rows[r] = glyph.width == 16 ? row : (Uint16)(row << 8);
            }
            parsed[(Uint32)std::stoul(line.substr(0, colon), nullptr, 16)] = glyph;
        }
        return parsed;
    }();
    return glyphs;
}

Uint32 surface_pixel(const SDL_Surface *s, int x, int y) {
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 pixel = 0;
    // Pitch and offsets are in bytes. On a little-endian machine the copied bytes fill the low end
    // of the zeroed value, which then compares equal to an SDL_MapRGB result at smaller depths
    // too.
    std::memcpy(&pixel, p, s->format->BytesPerPixel);
    return pixel;
}

bool cell_shows(const Charactron *ctx, int column, int row, const HexGlyph &glyph, int first,
                Uint32 ink, Uint32 paper, std::string *why) {
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 8; ++c) {
            // first is the glyph's starting pixel: 0 for a narrow glyph or a left half, 8 for a
            // right half, whose leftmost pixel is then bit 7.
            bool inked = (glyph.rows[r] >> (15 - first - c)) & 1;
            Uint32 got = surface_pixel(ctx->canvas, column * 8 + c, row * 16 + r);
            if (got != (inked ? ink : paper)) {
                std::ostringstream out;
                out << "cell (" << column << "," << row << ") pixel (" << c << "," << r << ") is "
                    << std::hex << got << ", expected " << (inked ? "ink" : "paper");
                *why = out.str();
                return false;
            }
        }
    }
    return true;
}

bool cell_is(const Charactron *ctx, int column, int row, Uint32 pixel) {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c)
            if (surface_pixel(ctx->canvas, column * 8 + c, row * 16 + r) != pixel)
                return false;
    return true;
}

SDL_Surface *standard_display() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) < 0)
        return nullptr;
    const DisplayProfile standard = display_profile_default();
    SDL_Surface *screen = SDL_GetVideoSurface();
    // A matching screen is reused, because setting the mode again could invalidate surface
    // pointers already held. SDL owns the surface, so callers must not free it.
    if (screen && screen->w == standard.width && screen->h == standard.height &&
        screen->format->BitsPerPixel == standard.depth)
        return screen;
    return SDL_SetVideoMode(standard.width, standard.height, standard.depth, SDL_SWSURFACE);
}

Charactron *open_quietly(const Uint8 *font, SDL_Surface *display) {
    // Only one stderr capture can be active at a time, so it ends before returning; the captured
    // text is dropped.
    testing::internal::CaptureStderr();
    Charactron *ctx = charactron_open(font, display);
    testing::internal::GetCapturedStderr();
    return ctx;
}

void StandardGridTest::SetUp() {
    ASSERT_EQ(build_font().size(), (size_t)CHARACTRON_FONT_SIZE) << LECTOV_TEST_FONT;
    ASSERT_FALSE(unifont_hex().empty()) << LECTOV_TEST_UNIFONT_HEX;
    display = standard_display();
    ASSERT_NE(display, nullptr) << SDL_GetError();
    open(build_font().data());
}

void StandardGridTest::TearDown() {
    charactron_free(ctx);
}

void StandardGridTest::open(const Uint8 *font) {
    charactron_free(ctx);
    ctx = open_quietly(font, display);
    ASSERT_NE(ctx, nullptr);
    // Pixel values depend on the canvas format, so they are mapped again for each new context.
    black = SDL_MapRGB(ctx->canvas->format, 0, 0, 0);
    white = SDL_MapRGB(ctx->canvas->format, 255, 255, 255);
}

void StandardGridTest::place(int column, int row) {
    ctx->column = (Sint16)column;
    ctx->row = (Sint16)row;
    // With direction set, the count runs down to column 0, so column 5 leaves 6 cells; otherwise
    // it runs to the last column.
    ctx->cells_left = (Sint8)(ctx->direction ? column + 1 : ctx->columns - column);
}

testing::AssertionResult StandardGridTest::shows(int column, int row, Uint32 cp, int first,
                                                 Uint32 ink, Uint32 paper) {
    std::string why;
    // ~0u stands for the default colours, black ink on white paper. at() throws for a code point
    // the .hex file doesn't list.
    if (cell_shows(ctx, column, row, unifont_hex().at(cp), first, ink == ~0u ? black : ink,
                   paper == ~0u ? white : paper, &why))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "U+" << cp << ": " << why;
}
