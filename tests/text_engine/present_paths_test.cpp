// The direct 2/3 present (present_two_thirds) against the way through
// zoomSurface and SDL's blit (present_zoom_surface), frame for frame: every
// display format the program meets, inks and papers, pages of English,
// Chinese, distinct wide glyphs and right-to-left text, canvases of noise and
// of flat blocks, the display sizes the profile takes and odd ones, a clipped
// display, pages of paper and ink with other colours among them, and one
// context reused for all of them.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/display_formats.h"
#include "tests/text_engine/font_support.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"
#include "text_engine/present_two_thirds.h"

namespace {

struct Colours {
    SDL_Color ink, paper;
};

const Colours COLOURS[] = {
    {{0, 0, 0, 0}, {255, 255, 255, 0}},
    {{255, 255, 255, 0}, {0, 0, 0, 0}},
    {{0x12, 0x34, 0x56, 0}, {0xED, 0xCB, 0xA9, 0}},
    {{200, 30, 90, 0}, {40, 200, 170, 0}},
    {{128, 128, 128, 0}, {127, 127, 127, 0}},
};

std::string english_text(unsigned seed) {
    static const char *const WORDS[] = {"the",
                                        "Prince",
                                        "said",
                                        "of",
                                        "Moscow",
                                        "and",
                                        "a",
                                        "war",
                                        "peace",
                                        "it",
                                        "was",
                                        "Natasha",
                                        "\xC3\xA9t\xC3\xA9",
                                        "\xE2\x80\x94",
                                        "\xE2\x80\x9Cyes,\xE2\x80\x9D"};
    std::mt19937 random(seed);
    std::string text;
    for (int i = 0; i < 700; ++i) {
        text += WORDS[random() % (sizeof WORDS / sizeof WORDS[0])];
        text += random() % 17 ? " " : "\n";
    }
    return text;
}

// Han characters with the narrow quotation marks and the wide punctuation of
// Chinese prose between them.
std::string chinese_text(unsigned seed) {
    static const char *const PUNCTUATION[] = {"\xEF\xBC\x8C", "\xE3\x80\x82", "\xE2\x80\x9C",
                                              "\xE2\x80\x9D", "\xEF\xBC\x9A", "\n"};
    std::mt19937 random(seed);
    std::string text;
    for (int i = 0; i < 1400; ++i) {
        if (random() % 9 == 0) {
            text += PUNCTUATION[random() % 6];
            continue;
        }
        Uint32 cp = 0x4E00 + random() % 0x51A5;
        text += (char)(0xE0 | (cp >> 12));
        text += (char)(0x80 | ((cp >> 6) & 0x3F));
        text += (char)(0x80 | (cp & 0x3F));
    }
    return text;
}

// Han characters one after another, no two the same on a page.
std::string wide_glyphs_text(unsigned seed) {
    std::string text;
    for (Uint32 i = 0; i < 1400; ++i) {
        Uint32 cp = 0x4E00 + (seed * 131 + i * 7919) % 0x51A6;
        text += (char)(0xE0 | (cp >> 12));
        text += (char)(0x80 | ((cp >> 6) & 0x3F));
        text += (char)(0x80 | (cp & 0x3F));
    }
    return text;
}

// The middle page's worth of a shared book, or "" when the books are absent.
std::string book_middle(const char *name) {
    std::ifstream in(std::string(LECTOV_SHARED_BOOKS) + "/" + name, std::ios::binary);
    if (!in)
        return "";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    size_t middle = text.size() / 2;
    while (middle < text.size() && text[middle] != '\n')
        ++middle;
    return text.substr(middle, 4000);
}

enum Content {
    ENGLISH,
    CHINESE,
    WIDE_GLYPHS,
    RIGHT_TO_LEFT,
    NOISE,
    BLOCKS,
    WAR_AND_PEACE,
    HONGLOUMENG
};

const char *const CONTENT_NAMES[] = {"english", "chinese", "wide_glyphs",   "right_to_left",
                                     "noise",   "blocks",  "war_and_peace", "hongloumeng"};

void lay_out(Charactron *ctx, const std::string &text, int direction) {
    ctx->direction = (Sint8)direction;
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    Sint32 start = 0;
    layout_page(ctx, &span, &start, NULL);
    ctx->direction = 0;
}

// Every byte of the canvas at random, padding included.
void fill_noise(SDL_Surface *canvas, unsigned seed) {
    std::mt19937 random(seed);
    Uint8 *p = (Uint8 *)canvas->pixels;
    for (int i = 0; i < canvas->pitch * canvas->h; ++i)
        p[i] = (Uint8)random();
}

// Flat rectangles of a few colours, at every phase of the 3-to-2 step.
void fill_blocks(SDL_Surface *canvas, unsigned seed) {
    std::mt19937 random(seed);
    SDL_FillRect(canvas, NULL, SDL_MapRGB(canvas->format, 250, 248, 240));
    for (int i = 0; i < 60; ++i) {
        SDL_Rect r = {(Sint16)(random() % canvas->w), (Sint16)(random() % canvas->h),
                      (Uint16)(1 + random() % 40), (Uint16)(1 + random() % 30)};
        SDL_FillRect(canvas, &r,
                     SDL_MapRGB(canvas->format, (Uint8)random(), (Uint8)random(), (Uint8)random()));
    }
}

// Draws the content; false when it needs a shared book that is absent.
bool draw(Charactron *ctx, Content content, unsigned seed) {
    std::string text;
    switch (content) {
    case ENGLISH:
        lay_out(ctx, english_text(seed), 0);
        return true;
    case CHINESE:
        lay_out(ctx, chinese_text(seed), 0);
        return true;
    case WIDE_GLYPHS:
        lay_out(ctx, wide_glyphs_text(seed), 0);
        return true;
    case RIGHT_TO_LEFT:
        lay_out(ctx, english_text(seed) + chinese_text(seed), -1);
        return true;
    case NOISE:
        fill_noise(ctx->canvas, seed);
        return true;
    case BLOCKS:
        fill_blocks(ctx->canvas, seed);
        return true;
    case WAR_AND_PEACE:
    case HONGLOUMENG:
        text = book_middle(content == WAR_AND_PEACE ? "war-and-peace.txt" : "hongloumeng.txt");
        if (text.empty())
            return false;
        lay_out(ctx, text, 0);
        return true;
    }
    return false;
}

std::vector<Uint8> frame(const SDL_Surface *display) {
    std::vector<Uint8> bytes;
    const Uint8 *p = (const Uint8 *)display->pixels;
    for (int y = 0; y < display->h; ++y)
        bytes.insert(bytes.end(), p + y * display->pitch,
                     p + y * display->pitch + display->w * display->format->BytesPerPixel);
    return bytes;
}

// Where two frames first differ, or "" when they are the same.
std::string first_difference(const SDL_Surface *display, const std::vector<Uint8> &want,
                             const std::vector<Uint8> &got) {
    if (want == got)
        return "";
    size_t i = 0;
    while (want[i] == got[i])
        ++i;
    int bytes = display->format->BytesPerPixel, row = display->w * bytes;
    std::ostringstream out;
    out << "pixel (" << (i % row) / bytes << "," << i / row << ") byte " << i % bytes
        << ": zoomSurface " << +want[i] << ", direct " << +got[i];
    return out.str();
}

// The display filled with the same junk before each way, so that pixels
// either way leaves alone stay equal too.
testing::AssertionResult frames_match(Charactron *ctx) {
    SDL_Surface *display = ctx->display;
    SDL_FillRect(display, NULL, SDL_MapRGB(display->format, 1, 254, 3));
    present_zoom_surface(ctx);
    std::vector<Uint8> zoomed = frame(display);
    SDL_FillRect(display, NULL, SDL_MapRGB(display->format, 1, 254, 3));
    if (present_two_thirds(ctx) != 0)
        return testing::AssertionFailure() << "the direct present did not cover the display";
    std::string why = first_difference(display, zoomed, frame(display));
    if (!why.empty())
        return testing::AssertionFailure() << why;
    return testing::AssertionSuccess();
}

struct Scene {
    SDL_Surface *display = nullptr;
    Charactron *ctx = nullptr;
};

Scene open_scene(const Format &f, int w, int h) {
    Scene scene;
    scene.display = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f.bits, f.r, f.g, f.b, f.a);
    if (scene.display)
        scene.ctx = open_quietly(build_font().data(), scene.display);
    return scene;
}

// The standard display of the profile in the format.
Scene open_standard(const Format &f) {
    const DisplayProfile standard = display_profile_default();
    return open_scene(f, standard.width, standard.height);
}

void close_scene(Scene &scene) {
    charactron_free(scene.ctx);
    SDL_FreeSurface(scene.display);
    scene = Scene();
}

class PresentPaths : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(build_font().size(), (size_t)CHARACTRON_FONT_SIZE) << LECTOV_TEST_FONT;
        ASSERT_NE(standard_display(), nullptr) << SDL_GetError();
    }
};

TEST_F(PresentPaths, FramesMatchOnEveryFormatInkPaperAndPage) {
    for (const Format &f : FORMATS) {
        Scene scene = open_standard(f);
        ASSERT_NE(scene.ctx, nullptr) << f.name;
        unsigned seed = 1;
        for (const Colours &c : COLOURS) {
            charactron_setcolor(scene.ctx, 1, c.ink);
            charactron_setcolor(scene.ctx, 0, c.paper);
            for (int content = ENGLISH; content <= HONGLOUMENG; ++content) {
                charactron_clear(scene.ctx);
                if (!draw(scene.ctx, (Content)content, ++seed))
                    continue;
                EXPECT_TRUE(frames_match(scene.ctx))
                    << f.name << ", " << CONTENT_NAMES[content] << ", ink " << +c.ink.r << ","
                    << +c.ink.g << "," << +c.ink.b;
            }
        }
        close_scene(scene);
    }
}

TEST_F(PresentPaths, FramesMatchOnOddSizes) {
    // 241 wide: the last display column samples the last canvas column
    // alone. 6 x 2: a canvas of one cell's width and less than its height.
    struct Size {
        int w, h;
    };
    const Size SIZES[] = {{241, 265}, {101, 37}, {7, 5}, {6, 3}, {6, 2}, {640, 11}};
    for (const Format &f : FORMATS)
        for (const Size &s : SIZES) {
            Scene scene = open_scene(f, s.w, s.h);
            ASSERT_NE(scene.ctx, nullptr) << f.name << " " << s.w << "x" << s.h;
            for (int content : {ENGLISH, NOISE, BLOCKS}) {
                charactron_clear(scene.ctx);
                draw(scene.ctx, (Content)content, (unsigned)(s.w * 7 + content));
                EXPECT_TRUE(frames_match(scene.ctx))
                    << f.name << " " << s.w << "x" << s.h << " " << CONTENT_NAMES[content];
            }
            close_scene(scene);
        }
}

TEST_F(PresentPaths, FramesMatchInsideAClipRectangle) {
    // From an odd column the fours of the 3-to-2 step fall out of line, and
    // every pixel is sampled alone. The last ones reach past the display.
    const DisplayProfile standard = display_profile_default();
    const Sint16 w = (Sint16)standard.width, h = (Sint16)standard.height;
    const SDL_Rect CLIPS[] = {{10, 20, 100, 50},
                              {1, 3, 200, 100},
                              {0, 0, (Uint16)w, 1},
                              {(Sint16)(w - 1), (Sint16)(h - 1), 5, 5},
                              {(Sint16)(w + 60), 0, 5, 5}};
    for (const Format &f : {FORMATS[0], FORMATS[1], FORMATS[4], FORMATS[6]}) {
        Scene scene = open_standard(f);
        ASSERT_NE(scene.ctx, nullptr);
        for (SDL_Rect clip : CLIPS) {
            SDL_SetClipRect(scene.display, &clip);
            fill_noise(scene.ctx->canvas, clip.x + 1);
            EXPECT_TRUE(frames_match(scene.ctx))
                << f.name << " clip at " << clip.x << "," << clip.y;
            charactron_clear(scene.ctx);
            draw(scene.ctx, CHINESE, clip.y + 2);
            EXPECT_TRUE(frames_match(scene.ctx))
                << f.name << " clip at " << clip.x << "," << clip.y << ", chinese";
        }
        SDL_SetClipRect(scene.display, NULL);
        fill_noise(scene.ctx->canvas, 99);
        EXPECT_TRUE(frames_match(scene.ctx)) << f.name << " unclipped again";
        close_scene(scene);
    }
}

TEST_F(PresentPaths, TheVideoSurfaceTakesTheDirectPath) {
    Charactron *ctx = open_quietly(build_font().data(), nullptr);
    ASSERT_NE(ctx, nullptr);
    lay_out(ctx, english_text(5), 0);
    EXPECT_TRUE(frames_match(ctx));

    // charactron_present shows the same frame.
    std::vector<Uint8> direct = frame(ctx->display);
    SDL_FillRect(ctx->display, NULL, 0);
    charactron_present(ctx);
    EXPECT_EQ(frame(ctx->display), direct);
    charactron_free(ctx);
}

TEST_F(PresentPaths, FramesMatchOnTheSizesTheProfileTakes) {
    // The handheld's, the handhelds' 320 x 240 and 640 x 480, odd widths and
    // heights, the smallest and the largest the profile takes; all in the
    // profile's 5-6-5 and all in fours from paper and ink.
    const char *const SIZES[] = {"240x264", "320x240", "640x480", "321x241",
                                 "11x11",   "682x11",  "11x300",  "682x4096"};
    for (const char *size : SIZES) {
        DisplayProfile profile;
        ASSERT_EQ(display_profile_parse(size, &profile), 0) << size;
        Scene scene;
        scene.display = display_profile_surface(&profile);
        ASSERT_NE(scene.display, nullptr) << size;
        scene.ctx = open_quietly(build_font().data(), scene.display);
        ASSERT_NE(scene.ctx, nullptr) << size;
        const bool largest = profile.width * profile.height > 1000000;
        const Content CONTENTS[] = {ENGLISH, CHINESE, WIDE_GLYPHS, RIGHT_TO_LEFT, NOISE, BLOCKS};
        unsigned seed = 7;
        for (Content content : CONTENTS) {
            if (largest && content != CHINESE && content != NOISE)
                continue;
            charactron_clear(scene.ctx);
            draw(scene.ctx, content, ++seed);
            EXPECT_TRUE(frames_match(scene.ctx)) << size << " " << CONTENT_NAMES[content];
            EXPECT_STREQ(present_two_thirds_way(scene.ctx), "direct in fours, paper and ink")
                << size;
        }
        close_scene(scene);
    }
}

TEST_F(PresentPaths, PagesOfPaperAndInkWithOtherColoursMatch) {
    // Each way a page's canvas holds more than the context's paper and ink:
    // a third colour in a few places, text in an ink set after it was drawn,
    // a paper set after the clear; and a page whose two colours differ in
    // the top bit alone, and one whose ink is its paper.
    const SDL_Color BLACK = {0, 0, 0, 0}, WHITE = {255, 255, 255, 0}, RED = {200, 0, 0, 0};
    const SDL_Color TOP_BIT = {128, 0, 0, 0}, BLUE = {0, 0, 255, 0};
    for (const Format &f : {FORMATS[0], FORMATS[1], FORMATS[2]}) {
        Scene scene = open_standard(f);
        ASSERT_NE(scene.ctx, nullptr);
        Charactron *ctx = scene.ctx;
        SDL_Surface *canvas = ctx->canvas;

        charactron_clear(ctx);
        draw(ctx, CHINESE, 1);
        const Uint32 red = SDL_MapRGB(canvas->format, 200, 0, 0);
        for (int y = 0; y < canvas->h; y += 37) {
            SDL_Rect dot = {(Sint16)(y % canvas->w), (Sint16)y, 3, 1};
            SDL_FillRect(canvas, &dot, red);
        }
        EXPECT_TRUE(frames_match(ctx)) << f.name << " a third colour";

        // A line of glyphs in another ink over the page: the rows it crosses
        // hold both inks; the present before it knew only the first.
        charactron_clear(ctx);
        draw(ctx, WIDE_GLYPHS, 2);
        EXPECT_TRUE(frames_match(ctx)) << f.name << " one ink";
        charactron_setcolor(ctx, 1, RED);
        ctx->row = 5;
        ctx->column = 0;
        ctx->cells_left = (Sint8)ctx->columns;
        for (Sint32 cp : {0x4E00, 0x41, 0x9F8D, 0x67, 0x3042})
            charactron_putc(ctx, cp);
        EXPECT_TRUE(frames_match(ctx)) << f.name << " two inks";

        charactron_setcolor(ctx, 1, BLACK);
        charactron_clear(ctx);
        draw(ctx, ENGLISH, 4);
        charactron_setcolor(ctx, 0, BLUE);
        EXPECT_TRUE(frames_match(ctx)) << f.name << " a paper set after the clear";

        charactron_setcolor(ctx, 0, BLACK);
        charactron_setcolor(ctx, 1, TOP_BIT);
        charactron_clear(ctx);
        draw(ctx, CHINESE, 5);
        EXPECT_TRUE(frames_match(ctx)) << f.name << " colours apart in the top bit";

        charactron_setcolor(ctx, 0, WHITE);
        charactron_setcolor(ctx, 1, WHITE);
        charactron_clear(ctx);
        draw(ctx, WIDE_GLYPHS, 6);
        EXPECT_TRUE(frames_match(ctx)) << f.name << " ink on paper of its colour";
        EXPECT_STREQ(present_two_thirds_way(ctx), "direct in fours");
        close_scene(scene);
    }
}

TEST_F(PresentPaths, DisplaysWithAPaletteGoThroughZoomSurface) {
    const DisplayProfile standard = display_profile_default();
    SDL_Surface *display =
        SDL_CreateRGBSurface(SDL_SWSURFACE, standard.width, standard.height, 8, 0, 0, 0, 0);
    ASSERT_NE(display, nullptr);
    Charactron *ctx = open_quietly(build_font().data(), display);
    ASSERT_NE(ctx, nullptr);
    SDL_Color greys[256];
    for (int i = 0; i < 256; ++i)
        greys[i] = {(Uint8)i, (Uint8)i, (Uint8)i, 0};
    SDL_SetColors(display, greys, 0, 256);
    SDL_SetColors(ctx->canvas, greys, 0, 256);
    fill_noise(ctx->canvas, 3);
    SDL_FillRect(display, NULL, 7);
    std::vector<Uint8> before = frame(display);
    EXPECT_EQ(present_two_thirds(ctx), -1);
    EXPECT_EQ(frame(display), before) << "nothing is drawn when the display is not covered";
    EXPECT_STREQ(present_two_thirds_way(ctx), "zoomSurface");

    charactron_present(ctx);
    std::vector<Uint8> shown = frame(display);
    SDL_FillRect(display, NULL, 7);
    present_zoom_surface(ctx);
    EXPECT_EQ(frame(display), shown);
    EXPECT_NE(shown, before);
    charactron_free(ctx);
    SDL_FreeSurface(display);
}

} // namespace
