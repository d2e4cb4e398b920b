/* The fast copy of a frame onto a larger surface against the plain one, and
 * the plain one against what a scale means. */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/window/scale_blit.h"

namespace {

struct Format {
    const char *name;
    int bits;
    Uint32 r, g, b, a;
};

const Format FORMATS[] = {
    {"5-6-5", 16, 0xF800, 0x07E0, 0x001F, 0},
    {"5-5-5", 16, 0x7C00, 0x03E0, 0x001F, 0},
    {"BGR 5-6-5", 16, 0x001F, 0x07E0, 0xF800, 0},
    {"24-bit", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"32-bit", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"32-bit BGR", 32, 0x0000FF, 0x00FF00, 0xFF0000, 0},
};

SDL_Surface *surface(const Format &f, int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.bits, f.r, f.g, f.b, f.a);
}

/* A fixed pseudo-random sequence, the same on every machine. */
unsigned next_random(unsigned *state) {
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

void scribble(SDL_Surface *s, unsigned seed) {
    SDL_LockSurface(s);
    Uint8 *p = (Uint8 *)s->pixels;
    for (int i = 0; i < s->pitch * s->h; i++)
        p[i] = (Uint8)next_random(&seed);
    SDL_UnlockSurface(s);
}

std::vector<Uint8> bytes(SDL_Surface *s) {
    const Uint8 *p = (const Uint8 *)s->pixels;
    return std::vector<Uint8>(p, p + (size_t)s->pitch * s->h);
}

Uint32 pixel(SDL_Surface *s, int x, int y) {
    const Uint8 *at =
        (const Uint8 *)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
    Uint32 value = 0;
    memcpy(&value, at, s->format->BytesPerPixel);
    return value;
}

class ScaleBlit : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
    }
};

/* Every format both ways, same and different, at scales 1 to 8, placed
 * inside, at the edges and half outside, with and without a clip
 * rectangle: the same bytes everywhere on the target. */
TEST_F(ScaleBlit, TheFastWayDrawsTheSameBytes) {
    const struct { int x, y; } places[] = {{0, 0}, {3, 5}, {-4, 2}, {30, -3}};
    for (const Format &from : FORMATS) {
        for (const Format &to : FORMATS) {
            for (int n = 1; n <= 8; n++) {
                for (const auto &place : places) {
                    for (int clipped = 0; clipped < 2; clipped++) {
                        SCOPED_TRACE(std::string(from.name) + " onto " + to.name + ", scale " +
                                     std::to_string(n) + " at " + std::to_string(place.x) + "," +
                                     std::to_string(place.y) + (clipped ? ", clipped" : ""));
                        SDL_Surface *src = surface(from, 13, 7);
                        SDL_Surface *fast = surface(to, 13 * 8 + 9, 7 * 8 + 11);
                        SDL_Surface *plain = surface(to, fast->w, fast->h);
                        scribble(src, (unsigned)(n * 31 + place.x));
                        scribble(fast, 7);
                        scribble(plain, 7);
                        SDL_Rect clip = {5, 4, 40, 30};
                        if (clipped) {
                            SDL_SetClipRect(fast, &clip);
                            SDL_SetClipRect(plain, &clip);
                        }
                        scale_blit(src, fast, place.x, place.y, n);
                        scale_blit_reference(src, plain, place.x, place.y, n);
                        EXPECT_TRUE(bytes(fast) == bytes(plain));
                        SDL_FreeSurface(src);
                        SDL_FreeSurface(fast);
                        SDL_FreeSurface(plain);
                    }
                }
            }
        }
    }
}

/* The plain way: pixel (x, y) of the target at scale n is the source's
 * pixel (x / n, y / n), the rest of the target untouched. */
TEST_F(ScaleBlit, EachPixelBecomesABlock) {
    const Format &f = FORMATS[0];
    SDL_Surface *src = surface(f, 9, 5);
    SDL_Surface *dst = surface(f, 9 * 3 + 10, 5 * 3 + 6);
    scribble(src, 99);
    SDL_FillRect(dst, NULL, 0x1234);
    scale_blit_reference(src, dst, 4, 2, 3);
    for (int y = 0; y < dst->h; y++) {
        for (int x = 0; x < dst->w; x++) {
            int sx = x - 4, sy = y - 2;
            bool inside = sx >= 0 && sy >= 0 && sx < 9 * 3 && sy < 5 * 3;
            ASSERT_EQ(pixel(dst, x, y), inside ? pixel(src, sx / 3, sy / 3) : 0x1234u)
                << "at " << x << "," << y;
        }
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

} // namespace
