/* The frame copied up n times larger (scale_blit.h). */
#include "app/window/scale_blit.h"

#include <string.h>

void scale_blit_reference(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n) {
    SDL_LockSurface(src);
    for (int sy = 0; sy < src->h; sy++) {
        const Uint8 *row = (const Uint8 *)src->pixels + (size_t)sy * src->pitch;
        for (int sx = 0; sx < src->w; sx++) {
            const Uint8 *at = row + (size_t)sx * src->format->BytesPerPixel;
            Uint32 pixel = 0;
            switch (src->format->BytesPerPixel) {
            case 1:
                pixel = *at;
                break;
            case 2:
                pixel = *(const Uint16 *)at;
                break;
            case 3:
                pixel = SDL_BYTEORDER == SDL_LIL_ENDIAN
                            ? (Uint32)at[0] | (Uint32)at[1] << 8 | (Uint32)at[2] << 16
                            : (Uint32)at[2] | (Uint32)at[1] << 8 | (Uint32)at[0] << 16;
                break;
            default:
                pixel = *(const Uint32 *)at;
                break;
            }
            Uint8 r, g, b;
            SDL_GetRGB(pixel, src->format, &r, &g, &b);
            SDL_Rect block = {(Sint16)(x + sx * n), (Sint16)(y + sy * n), (Uint16)n, (Uint16)n};
            SDL_FillRect(dst, &block, SDL_MapRGB(dst->format, r, g, b));
        }
    }
    SDL_UnlockSurface(src);
}

/* Whether a pixel value means the same colour on both surfaces, so that it
 * can be copied as it is. */
static int scale_same_format(const SDL_Surface *src, const SDL_Surface *dst) {
    const SDL_PixelFormat *s = src->format, *d = dst->format;
    return s->BitsPerPixel == d->BitsPerPixel && s->BytesPerPixel == d->BytesPerPixel &&
           !s->palette && !d->palette && s->Rmask == d->Rmask && s->Gmask == d->Gmask &&
           s->Bmask == d->Bmask && s->Amask == 0 && d->Amask == 0 && s->BytesPerPixel >= 2 &&
           (s->BytesPerPixel != 3 || (s->Rmask | s->Gmask | s->Bmask) == 0xFFFFFF);
}

static int scale_inside_clip(const SDL_Surface *src, const SDL_Surface *dst, int x, int y, int n) {
    const SDL_Rect *c = &dst->clip_rect;
    return x >= c->x && y >= c->y && x + src->w * n <= c->x + c->w && y + src->h * n <= c->y + c->h;
}

/* One row of src widened n times into out; the bits no colour uses are
 * cleared, as mapping the colour clears them. */
template <typename Pixel>
static void scale_widen(const Uint8 *row, int width, int n, Pixel used, Uint8 *out) {
    const Pixel *in = (const Pixel *)row;
    Pixel *to = (Pixel *)out;
    for (int i = 0; i < width; i++) {
        Pixel p = in[i] & used;
        for (int k = 0; k < n; k++)
            *to++ = p;
    }
}

/* Two 16-bit pixels as one 32-bit word, first in memory first. */
static inline Uint32 scale_pair(Uint32 first, Uint32 second) {
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    return first << 16 | second;
#else
    return first | second << 16;
#endif
}

/* The same for 16-bit pixels at a scale known when compiled: two source
 * pixels make N words of two pixels each, the first N pixels a, the rest b. */
template <int N>
static void scale_widen_pairs(const Uint8 *row, int width, Uint16 used, Uint8 *out) {
    const Uint16 *in = (const Uint16 *)row;
    int i = 0;
    for (; i + 1 < width; i += 2, out += 4 * N) {
        Uint32 a = in[i] & used, b = in[i + 1] & used;
        for (int j = 0; j < N; j++) {
            Uint32 word = scale_pair(2 * j < N ? a : b, 2 * j + 1 < N ? a : b);
            memcpy(out + 4 * j, &word, 4);
        }
    }
    if (i < width)
        scale_widen<Uint16>(row + 2 * i, 1, N, used, out);
}

static void scale_widen_16(const Uint8 *row, int width, int n, Uint16 used, Uint8 *out) {
    switch (n) {
    case 2:
        scale_widen_pairs<2>(row, width, used, out);
        break;
    case 3:
        scale_widen_pairs<3>(row, width, used, out);
        break;
    case 4:
        scale_widen_pairs<4>(row, width, used, out);
        break;
    default:
        scale_widen<Uint16>(row, width, n, used, out);
        break;
    }
}

static void scale_widen_bytes(const Uint8 *row, int width, int bytes, int n, Uint8 *out) {
    for (int i = 0; i < width; i++)
        for (int k = 0; k < n; k++, out += bytes)
            memcpy(out, row + (size_t)i * bytes, (size_t)bytes);
}

/* Stands for scale_blit_reference: where both surfaces share one format
 * without a palette and the blocks all fall inside dst's clip rectangle, the
 * first row of each block is widened from the source row and copied to the
 * block's other rows. Held equal to it by the tests of ScaleBlit. */
void scale_blit(SDL_Surface *src, SDL_Surface *dst, int x, int y, int n) {
    if (n < 1 || !scale_same_format(src, dst) || !scale_inside_clip(src, dst, x, y, n) ||
        SDL_MUSTLOCK(src) || SDL_MUSTLOCK(dst)) {
        scale_blit_reference(src, dst, x, y, n);
        return;
    }
    int bytes = src->format->BytesPerPixel;
    Uint32 used = src->format->Rmask | src->format->Gmask | src->format->Bmask;
    size_t line = (size_t)src->w * n * bytes;
    for (int sy = 0; sy < src->h; sy++) {
        const Uint8 *row = (const Uint8 *)src->pixels + (size_t)sy * src->pitch;
        Uint8 *first = (Uint8 *)dst->pixels + (size_t)(y + sy * n) * dst->pitch + (size_t)x * bytes;
        if (bytes == 2)
            scale_widen_16(row, src->w, n, (Uint16)used, first);
        else if (bytes == 4)
            scale_widen<Uint32>(row, src->w, n, used, first);
        else
            scale_widen_bytes(row, src->w, bytes, n, first);
        for (int k = 1; k < n; k++)
            memcpy(first + (size_t)k * dst->pitch, first, line);
    }
}
