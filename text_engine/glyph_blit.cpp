/* Cells drawn from the 1-bit glyph sheet by expanding its bits into canvas
 * pixels, instead of one colour-keyed SDL_UpperBlit per cell, and both
 * halves of a wide glyph in one pass instead of two. It stands for the blit
 * SDL makes (BlitBto2Key and its 3- and 4-byte siblings: a bit other than
 * the key 1 writes the palette entry mapped to the canvas);
 * tests/text_engine/cell_paths_test.cpp holds the two equal. */
#include <SDL.h>
#include <stdint.h>
#include <string.h>

#include "text_engine/charactron_record.h"
#include "text_engine/glyph_blit.h"

/* The words a 16-bit cell row is drawn in: 64-bit on 64-bit targets, 32-bit
 * where a 64-bit word takes two registers. LECTOV_GLYPH_WORD32 or
 * LECTOV_GLYPH_WORD64 builds either on any target, for the tests of both. */
#if defined(LECTOV_GLYPH_WORD32)
#define GLYPH_WORD32 1
#elif defined(LECTOV_GLYPH_WORD64)
#define GLYPH_WORD32 0
#else
#define GLYPH_WORD32 (UINTPTR_MAX == 0xFFFFFFFFu)
#endif

#if GLYPH_WORD32
typedef Uint32 GlyphWord;
#else
typedef Uint64 GlyphWord;
#endif

/* The words of a row's 8 pixels. */
enum { GLYPH_WORDS = 16 / sizeof(GlyphWord) };

/* For each sheet byte, the 16-bit lanes of its 8 pixels as words, 0xFFFF
 * where the bit is 0 (ink): the most significant bit is the first pixel in
 * memory. */
struct GlyphLanes {
    GlyphWord mask[256][GLYPH_WORDS];
};

static GlyphLanes glyph_lanes(void) {
    GlyphLanes lanes;
    for (int byte = 0; byte < 256; ++byte) {
        Uint16 lane[8];
        for (int i = 0; i < 8; ++i)
            lane[i] = (byte & (0x80 >> i)) ? 0 : 0xFFFF;
        memcpy(lanes.mask[byte], lane, 16);
    }
    return lanes;
}

static const GlyphLanes GLYPH_LANES = glyph_lanes();

/* The pixel SDL maps palette entry 0 of the sheet to in the canvas, as its
 * 1-bit to N-byte blit map does: for 3 bytes, the channels' bytes in memory
 * order, as a little-endian value. -1 for a canvas without a blit of this
 * kind (a palette). */
static inline int glyph_ink(Charactron *ctx, Uint32 *pixel) {
    const SDL_PixelFormat *f = ctx->canvas->format;
    const SDL_Color *c = &ctx->glyphs->format->palette->colors[0];
    Uint32 key = (Uint32)c->r | (Uint32)c->g << 8 | (Uint32)c->b << 16 | 1u << 24;
    if (f->palette || f->BytesPerPixel < 2)
        return -1;
    if (key == ctx->ink_key && !f->Amask) {
        *pixel = ctx->ink_pixel;
        return 0;
    }
    if (f->BytesPerPixel == 3) {
        Uint8 bytes[4] = {0, 0, 0, 0};
        const int big = SDL_BYTEORDER == SDL_BIG_ENDIAN;
        bytes[big ? 2 - f->Rshift / 8 : f->Rshift / 8] = c->r;
        bytes[big ? 2 - f->Gshift / 8 : f->Gshift / 8] = c->g;
        bytes[big ? 2 - f->Bshift / 8 : f->Bshift / 8] = c->b;
        *pixel = (Uint32)bytes[0] | (Uint32)bytes[1] << 8 | (Uint32)bytes[2] << 16;
    } else {
        Uint32 alpha = f->Amask ? ctx->glyphs->format->alpha : 0;
        *pixel = (Uint32)(c->r >> f->Rloss) << f->Rshift | (Uint32)(c->g >> f->Gloss) << f->Gshift |
                 (Uint32)(c->b >> f->Bloss) << f->Bshift | (alpha >> f->Aloss) << f->Ashift;
    }
    ctx->ink_key = key;
    ctx->ink_pixel = *pixel;
    return 0;
}

/* Word i of a 16-bit cell row set to the ink in the lanes of the mask. */
static inline void glyph_word(Uint8 *dst, int i, GlyphWord ink, GlyphWord mask) {
    GlyphWord w;
    memcpy(&w, dst + i * sizeof w, sizeof w);
    w ^= (w ^ ink) & mask;
    memcpy(dst + i * sizeof w, &w, sizeof w);
}

/* A whole 16-bit cell: per row with ink, each word of the row set to the
 * ink in the lanes of its 0 bits. */
/* One 16-bit cell row set to the ink in the lanes of its 0 bits. */
static inline void glyph_row16(Uint8 *dst, const GlyphWord *mask, GlyphWord ink_lanes) {
#if GLYPH_WORD32
    /* One word after another (spelled out: compilers leave a loop over
     * them rolled); all four at once would not fit the registers. */
    glyph_word(dst, 0, ink_lanes, mask[0]);
    glyph_word(dst, 1, ink_lanes, mask[1]);
    glyph_word(dst, 2, ink_lanes, mask[2]);
    glyph_word(dst, 3, ink_lanes, mask[3]);
#else
    /* Both words read before either is written, which compilers make
     * one vector operation of. */
    GlyphWord w[2];
    memcpy(w, dst, 16);
    w[0] ^= (w[0] ^ ink_lanes) & mask[0];
    w[1] ^= (w[1] ^ ink_lanes) & mask[1];
    memcpy(dst, w, 16);
#endif
}

static void glyph_rows16(const Uint8 *src, int src_pitch, Uint8 *dst, int dst_pitch, int rows,
                         Uint32 ink) {
    const GlyphWord ink_lanes = (GlyphWord)((Uint16)ink * 0x0001000100010001ull);
    for (int r = 0; r < rows; ++r, src += src_pitch, dst += dst_pitch) {
        const unsigned byte = *src;
        if (byte != 0xFF)
            glyph_row16(dst, GLYPH_LANES.mask[byte], ink_lanes);
    }
}

/* Any cell: the first width pixels of each row, one by one. */
static void glyph_rows(const Uint8 *src, int src_pitch, Uint8 *dst, int dst_pitch, int rows,
                       int width, int bytes, Uint32 ink) {
    Uint8 ink_bytes[4];
    if (bytes == 3) {
        ink_bytes[0] = (Uint8)ink, ink_bytes[1] = (Uint8)(ink >> 8),
        ink_bytes[2] = (Uint8)(ink >> 16);
    } else if (bytes == 2) {
        Uint16 v = (Uint16)ink;
        memcpy(ink_bytes, &v, 2);
    } else {
        memcpy(ink_bytes, &ink, 4);
    }
    for (int r = 0; r < rows; ++r, src += src_pitch, dst += dst_pitch) {
        unsigned bits = (Uint8) ~*src;
        for (int i = 0; i < width; ++i)
            if (bits & (0x80u >> i))
                memcpy(dst + i * bytes, ink_bytes, bytes);
    }
}

/* Both halves of a wide glyph's 16-bit rows, first the one on the left: per
 * row with ink, the words of each half set to the ink in the lanes of its 0
 * bits. */
static void glyph_rows16_wide(const Uint8 *left, const Uint8 *right, int src_pitch, Uint8 *dst,
                              int dst_pitch, int rows, Uint32 ink) {
    const GlyphWord ink_lanes = (GlyphWord)((Uint16)ink * 0x0001000100010001ull);
    for (int r = 0; r < rows; ++r, left += src_pitch, right += src_pitch, dst += dst_pitch) {
        const unsigned a = *left, b = *right;
        if ((a & b) == 0xFF)
            continue;
        glyph_row16(dst, GLYPH_LANES.mask[a], ink_lanes);
        glyph_row16(dst + 16, GLYPH_LANES.mask[b], ink_lanes);
    }
}

/* Whether the sheet is keyed as the direct ways draw it and the canvas needs
 * no lock. */
static int glyph_sheet_keyed(const Charactron *ctx) {
    const SDL_Surface *sheet = ctx->glyphs;
    return (sheet->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == SDL_SRCCOLORKEY &&
           sheet->format->colorkey == 1 && !SDL_MUSTLOCK(ctx->canvas);
}

/* The first of a glyph code's 16 sheet rows, from row first of them. */
static const Uint8 *glyph_source(const SDL_Surface *sheet, Uint32 glyph, int first) {
    return (const Uint8 *)sheet->pixels +
           ((glyph >> 8) * CHARACTRON_CELL_H + first) * sheet->pitch + (glyph & 0xFF);
}

int glyph_blit_wide(Charactron *ctx, Uint32 glyph, int x, int y, int dx) {
    SDL_Surface *canvas = ctx->canvas;
    if (!glyph_sheet_keyed(ctx) || canvas->format->BytesPerPixel != 2)
        return -1;
    const SDL_Rect *clip = &canvas->clip_rect;
    const int left = dx < 0 ? x + dx : x;
    if (left < clip->x || left + 2 * CHARACTRON_CELL_W > clip->x + clip->w)
        return -1;
    int top = y > clip->y ? y : clip->y;
    int bottom =
        y + CHARACTRON_CELL_H < clip->y + clip->h ? y + CHARACTRON_CELL_H : clip->y + clip->h;
    if (bottom <= top)
        return 0;
    Uint32 ink;
    if (glyph_ink(ctx, &ink) < 0)
        return -1;
    const Uint8 *first = glyph_source(ctx->glyphs, glyph, top - y);
    const Uint8 *second = glyph_source(ctx->glyphs, glyph ^ 0x10000, top - y);
    Uint8 *dst = (Uint8 *)canvas->pixels + top * canvas->pitch + left * 2;
    if (dx < 0)
        glyph_rows16_wide(second, first, ctx->glyphs->pitch, dst, canvas->pitch, bottom - top, ink);
    else
        glyph_rows16_wide(first, second, ctx->glyphs->pitch, dst, canvas->pitch, bottom - top, ink);
    return 0;
}

int glyph_blit_cell(Charactron *ctx, Uint32 glyph, int x, int y) {
    const SDL_Surface *sheet = ctx->glyphs;
    SDL_Surface *canvas = ctx->canvas;
    if (!glyph_sheet_keyed(ctx))
        return -1;
    const SDL_Rect *clip = &canvas->clip_rect;
    int left = x > clip->x ? x : clip->x;
    int right =
        x + CHARACTRON_CELL_W < clip->x + clip->w ? x + CHARACTRON_CELL_W : clip->x + clip->w;
    int top = y > clip->y ? y : clip->y;
    int bottom =
        y + CHARACTRON_CELL_H < clip->y + clip->h ? y + CHARACTRON_CELL_H : clip->y + clip->h;
    if (right <= left || bottom <= top)
        return 0;
    Uint32 ink;
    if (left != x || glyph_ink(ctx, &ink) < 0)
        return -1;

    /* The sheet rows and the byte column of charactron_glyphrect. */
    const Uint8 *src = glyph_source(sheet, glyph, top - y);
    const int bytes = canvas->format->BytesPerPixel;
    Uint8 *dst = (Uint8 *)canvas->pixels + top * canvas->pitch + left * bytes;
    if (bytes == 2 && right - left == CHARACTRON_CELL_W)
        glyph_rows16(src, sheet->pitch, dst, canvas->pitch, bottom - top, ink);
    else
        glyph_rows(src, sheet->pitch, dst, canvas->pitch, bottom - top, right - left, bytes, ink);
    return 0;
}
