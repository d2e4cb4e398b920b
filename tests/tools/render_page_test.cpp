// lectov_render's frame: the handheld's display unless -size names another,
// the page as the engine shows it on a display of that size, and the sizes
// the display profile refuses refused with the tool's message.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "book/book_open.h"
#include "tests/support/program_run.h"
#include "tests/support/system_test.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"

namespace {

struct Rendered {
    int status = -1;
    std::string out, err;
    std::vector<Uint8> bmp;
};

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RenderPage : public testing::Test {
  protected:
    void SetUp() override {
        dir = make_temporary_folder("lectov-render-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        for (const char *name : {"/frame.bmp", "/out.txt", "/err.txt"})
            std::remove((dir + name).c_str());
        rmdir(dir.c_str());
    }

    // lectov_render with the options, the sample book and a frame in dir.
    Rendered render(const std::string &options) {
        const std::string frame = dir + "/frame.bmp";
        std::remove(frame.c_str());
        std::vector<std::string> args;
        std::istringstream words(options);
        for (std::string word; words >> word;)
            args.push_back(word);
        args.push_back(LECTOV_TEST_SAMPLE);
        args.push_back(frame);
        ProgramRun run = program_run(LECTOV_TEST_RENDER, args);
        Rendered r;
        r.status = run.status;
        r.out = run.out;
        r.err = run.errors;
        std::string bmp = read_all(frame);
        r.bmp.assign(bmp.begin(), bmp.end());
        return r;
    }

    std::string dir;
};

// The frame's pixels in the profile's 5-6-5, row after row.
std::vector<Uint16> pixels_of(SDL_Surface *frame, const DisplayProfile &profile) {
    SDL_Surface *like = display_profile_surface(&profile);
    std::vector<Uint16> pixels;
    if (like && SDL_BlitSurface(frame, NULL, like, NULL) == 0)
        for (int y = 0; y < like->h; ++y) {
            const Uint16 *row = (const Uint16 *)((const Uint8 *)like->pixels + y * like->pitch);
            pixels.insert(pixels.end(), row, row + like->w);
        }
    SDL_FreeSurface(like);
    return pixels;
}

// Page page of the sample as the engine shows it on a display of the profile.
std::vector<Uint16> engine_page(const DisplayProfile &profile, long page) {
    SDL_Surface *display = display_profile_surface(&profile);
    testing::internal::CaptureStderr();
    Charactron *ctx = display ? charactron_open(open_default_font(), display) : nullptr;
    Book book;
    std::vector<Uint16> pixels;
    if (ctx && book_open(&book, ctx, LECTOV_TEST_SAMPLE, NULL, NULL) == 0) {
        Sint32 start = book.pages[page];
        layout_page(ctx, book.text, &start, NULL);
        charactron_present(ctx);
        pixels = pixels_of(display, profile);
        book_close(&book);
    }
    testing::internal::GetCapturedStderr();
    charactron_free(ctx);
    SDL_FreeSurface(display);
    return pixels;
}

TEST_F(RenderPage, TheFrameIsOfTheSizeGivenAndShowsThePage) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Rendered r = render("-size 320x240 -page 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Display is (60,22)\n"), std::string::npos) << r.err;
    SDL_RWops *in = SDL_RWFromConstMem(r.bmp.data(), (int)r.bmp.size());
    SDL_Surface *frame = in ? SDL_LoadBMP_RW(in, 1) : nullptr;
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    EXPECT_EQ(frame->w, 320);
    EXPECT_EQ(frame->h, 240);
    DisplayProfile profile;
    ASSERT_EQ(display_profile_parse("320x240", &profile), 0);
    std::vector<Uint16> shown = pixels_of(frame, profile);
    SDL_FreeSurface(frame);
    std::vector<Uint16> engine = engine_page(profile, 2);
    ASSERT_FALSE(engine.empty());
    EXPECT_TRUE(shown == engine) << "the frame is not the page the engine shows at 320 x 240";
    SDL_Quit();
}

TEST_F(RenderPage, WithoutASizeTheFrameIsTheHandhelds) {
    Rendered plain = render("-page 1");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const DisplayProfile standard = display_profile_default();
    const std::string size = std::to_string(standard.width) + "x" + std::to_string(standard.height);
    Rendered sized = render("-size " + size + " -page 1");
    ASSERT_EQ(sized.status, 0) << sized.err;
    EXPECT_FALSE(plain.bmp.empty());
    EXPECT_TRUE(plain.bmp == sized.bmp);
    EXPECT_EQ(plain.out, sized.out);
}

TEST_F(RenderPage, SizesTheProfileRefusesAreRefused) {
    for (const char *size : {"683x480", "10x480", "320x", "32x2"}) {
        Rendered r = render(std::string("-size ") + size);
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_EQ(r.err, std::string("lectov_render: bad value \"") + size + "\" for -size\n");
        EXPECT_TRUE(r.bmp.empty()) << size;
    }
}

} // namespace
