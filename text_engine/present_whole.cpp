/* Whole cells onto the display (present_whole.h). The fast way stands for
 * the reference's two steps, the paper and one fill per canvas pixel: the
 * margin is filled around the page, and each canvas row is widened once
 * into the first display row of its blocks and copied to the others. Held
 * equal to the reference by tests/text_engine/present_whole_test.cpp. */
#include "text_engine/present_whole.h"

#include <SDL.h>
#include <string.h>

/* The portable widening is what targets without SSE2 run; a test built
 * with LECTOV_PRESENT_WHOLE_PORTABLE holds it on x86 too. */
#if defined(__SSE2__) && !defined(LECTOV_PRESENT_WHOLE_PORTABLE)
#define PRESENT_WHOLE_SSE2 1
#include <emmintrin.h>
#endif

static Uint32 present_whole_pixel(const SDL_Surface *s, int x, int y) {
    const Uint8 *at =
        (const Uint8 *)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1:
        return *at;
    case 2: {
        Uint16 v;
        memcpy(&v, at, 2);
        return v;
    }
    case 3:
        return SDL_BYTEORDER == SDL_LIL_ENDIAN
                   ? (Uint32)at[0] | (Uint32)at[1] << 8 | (Uint32)at[2] << 16
                   : (Uint32)at[2] | (Uint32)at[1] << 8 | (Uint32)at[0] << 16;
    default: {
        Uint32 v;
        memcpy(&v, at, 4);
        return v;
    }
    }
}

static Uint32 present_whole_map(const SDL_Surface *from, Uint32 pixel, const SDL_Surface *to) {
    Uint8 r, g, b;
    SDL_GetRGB(pixel, from->format, &r, &g, &b);
    return SDL_MapRGB(to->format, r, g, b);
}

void present_whole_reference(Charactron *ctx) {
    SDL_Surface *canvas = ctx->canvas, *display = ctx->display;
    int n = ctx->size;
    SDL_FillRect(display, NULL, present_whole_map(canvas, ctx->paper, display));
    SDL_LockSurface(canvas);
    for (int y = 0; y < canvas->h; y++) {
        for (int x = 0; x < canvas->w; x++) {
            SDL_Rect block = {(Sint16)(ctx->origin_x + x * n), (Sint16)(ctx->origin_y + y * n),
                              (Uint16)n, (Uint16)n};
            Uint32 pixel = present_whole_map(canvas, present_whole_pixel(canvas, x, y), display);
            SDL_FillRect(display, &block, pixel);
        }
    }
    SDL_UnlockSurface(canvas);
}

/* ---- One canvas row widened n times ---------------------------------- */

/* Any size: each pixel written n times, n known when compiled. The bits no
 * colour uses are cleared, as mapping the colour clears them. */
template <typename Pixel, int N>
static void present_whole_widen(const Pixel *in, int width, Pixel used, Pixel *out) {
    for (int i = 0; i < width; i++, out += N) {
        Pixel p = in[i] & used;
        for (int k = 0; k < N; k++)
            out[k] = p;
    }
}

#if PRESENT_WHOLE_SSE2
/* Eight 16-bit pixels at a time, each doubled once for 2 and twice for 4. */
template <int N>
static void present_whole_widen16(const Uint16 *in, int width, Uint16 used, Uint16 *out) {
    const __m128i mask = _mm_set1_epi16((short)used);
    int i = 0;
    for (; i + 8 <= width; i += 8, out += 8 * N) {
        __m128i v = _mm_and_si128(_mm_loadu_si128((const __m128i *)(in + i)), mask);
        __m128i lo = _mm_unpacklo_epi16(v, v), hi = _mm_unpackhi_epi16(v, v);
        __m128i *to = (__m128i *)out;
        if (N == 2) {
            _mm_storeu_si128(to, lo);
            _mm_storeu_si128(to + 1, hi);
        } else {
            _mm_storeu_si128(to, _mm_unpacklo_epi32(lo, lo));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(lo, lo));
            _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(hi, hi));
            _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(hi, hi));
        }
    }
    present_whole_widen<Uint16, N>(in + i, width - i, used, out);
}

/* Four 32-bit pixels at a time, each doubled. */
static void present_whole_widen32(const Uint32 *in, int width, Uint32 used, Uint32 *out) {
    const __m128i mask = _mm_set1_epi32((int)used);
    int i = 0;
    for (; i + 4 <= width; i += 4, out += 8) {
        __m128i v = _mm_and_si128(_mm_loadu_si128((const __m128i *)(in + i)), mask);
        _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128((__m128i *)out + 1, _mm_unpackhi_epi32(v, v));
    }
    present_whole_widen<Uint32, 2>(in + i, width - i, used, out);
}
#endif

typedef void (*PresentWiden)(const void *in, int width, Uint32 used, void *out);

template <typename Pixel, int N>
static void present_whole_any(const void *in, int width, Uint32 used, void *out) {
#if PRESENT_WHOLE_SSE2
    if (sizeof(Pixel) == 2 && (N == 2 || N == 4)) {
        present_whole_widen16<N == 2 ? 2 : 4>((const Uint16 *)in, width, (Uint16)used,
                                              (Uint16 *)out);
        return;
    }
    if (sizeof(Pixel) == 4 && N == 2) {
        present_whole_widen32((const Uint32 *)in, width, used, (Uint32 *)out);
        return;
    }
#endif
    present_whole_widen<Pixel, N>((const Pixel *)in, width, (Pixel)used, (Pixel *)out);
}

template <typename Pixel> static PresentWiden present_whole_way(int n) {
    static const PresentWiden WAYS[CHARACTRON_SIZE_MAX] = {
        present_whole_any<Pixel, 1>, present_whole_any<Pixel, 2>, present_whole_any<Pixel, 3>,
        present_whole_any<Pixel, 4>, present_whole_any<Pixel, 5>, present_whole_any<Pixel, 6>,
        present_whole_any<Pixel, 7>, present_whole_any<Pixel, 8>};
    return WAYS[n - 1];
}

/* ---- The fast way ---------------------------------------------------- */

int present_whole_covered(const Charactron *ctx) {
    const SDL_Surface *canvas = ctx->canvas, *display = ctx->display;
    const SDL_PixelFormat *c = canvas->format, *d = display->format;
    int n = ctx->size;
    const SDL_Rect *clip = &display->clip_rect;
    return n >= 1 && n <= CHARACTRON_SIZE_MAX && c->BytesPerPixel == d->BytesPerPixel &&
           (c->BytesPerPixel == 2 || c->BytesPerPixel == 4) && !c->palette && !d->palette &&
           c->Rmask == d->Rmask && c->Gmask == d->Gmask && c->Bmask == d->Bmask && !c->Amask &&
           !d->Amask && !SDL_MUSTLOCK(canvas) && !SDL_MUSTLOCK(display) &&
           ctx->origin_x >= clip->x && ctx->origin_y >= clip->y &&
           ctx->origin_x + canvas->w * n <= clip->x + clip->w &&
           ctx->origin_y + canvas->h * n <= clip->y + clip->h;
}

/* The paper around the page: the rows above and below it whole, the
 * columns beside it on its rows. */
static void present_whole_margin(Charactron *ctx, Uint32 paper) {
    SDL_Surface *display = ctx->display;
    int w = ctx->canvas->w * ctx->size, h = ctx->canvas->h * ctx->size;
    int x = ctx->origin_x, y = ctx->origin_y;
    SDL_Rect sides[4] = {
        {0, 0, (Uint16)display->w, (Uint16)y},
        {0, (Sint16)(y + h), (Uint16)display->w, (Uint16)(display->h - y - h)},
        {0, (Sint16)y, (Uint16)x, (Uint16)h},
        {(Sint16)(x + w), (Sint16)y, (Uint16)(display->w - x - w), (Uint16)h},
    };
    for (SDL_Rect &side : sides)
        if (side.w > 0 && side.h > 0)
            SDL_FillRect(display, &side, paper);
}

int present_whole(Charactron *ctx) {
    if (!present_whole_covered(ctx))
        return -1;
    SDL_Surface *canvas = ctx->canvas, *display = ctx->display;
    const SDL_PixelFormat *f = canvas->format;
    Uint32 used = f->Rmask | f->Gmask | f->Bmask;
    int n = ctx->size, bytes = f->BytesPerPixel;
    present_whole_margin(ctx, ctx->paper & used);
    PresentWiden widen = bytes == 2 ? present_whole_way<Uint16>(n) : present_whole_way<Uint32>(n);
    size_t line = (size_t)canvas->w * n * bytes;
    for (int y = 0; y < canvas->h; y++) {
        const Uint8 *row = (const Uint8 *)canvas->pixels + (size_t)y * canvas->pitch;
        Uint8 *first = (Uint8 *)display->pixels + (size_t)(ctx->origin_y + y * n) * display->pitch +
                       (size_t)ctx->origin_x * bytes;
        widen(row, canvas->w, used, first);
        for (int k = 1; k < n; k++)
            memcpy(first + (size_t)k * display->pitch, first, line);
    }
    return 0;
}
