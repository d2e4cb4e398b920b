/* The window's frames: scaled, on the whole screen and at other sizes, each
 * the frame the engine draws on a display of the frame's own size, scaled
 * pixel for pixel; and the caption drawn in the window where it has no
 * title bar. */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/reading/book_screen.h"
#include "app/window/status_line.h"
#include "app/window/video_driver.h"
#include "app/window/window_kept.h"
#include "tests/support/system_test.h"
#include "app_support.h"
#include "app_window.h"
#include "text_engine/charactron_record.h"

namespace {

const char BOOK[] = "Page one of a book with \xE4\xB8\xAD\xE6\x96\x87 and enough words to wrap "
                    "over a line or two of the grid.\fPage two.";

/* What a frame of the designed kind is: the engine on an off-screen display
 * of the frame's size, in the video surface's format. */
struct Reference {
    SDL_Surface *display = nullptr;
    Charactron *ctx = nullptr;

    Reference(const DisplayProfile &profile, const Charactron *like) {
        const SDL_PixelFormat *f = SDL_GetVideoSurface()->format;
        display = SDL_CreateRGBSurface(SDL_SWSURFACE, profile.width, profile.height,
                                       f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
        ctx = charactron_open(open_default_font(), display);
        Uint8 r, g, b;
        SDL_GetRGB(like->paper, like->canvas->format, &r, &g, &b);
        SDL_Color paper = {r, g, b, 0};
        charactron_setcolor(ctx, 0, paper);
        charactron_setcolor(ctx, 1, like->glyphs->format->palette->colors[0]);
    }
    ~Reference() {
        charactron_free(ctx);
        SDL_FreeSurface(display);
    }
    void page(const SDL_MemSpan *span, Sint32 start, const char *status = nullptr) {
        layout_page(ctx, span, &start, NULL);
        if (status)
            status_line_draw(ctx, status);
        charactron_present(ctx);
    }
};

Uint32 pixel_of(SDL_Surface *s, int x, int y) {
    const Uint8 *at =
        (const Uint8 *)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
    Uint32 value = 0;
    memcpy(&value, at, s->format->BytesPerPixel);
    return value;
}

/* "" when the video surface holds frame scaled n times at (x0, y0) and
 * border everywhere else; else where it first does not. */
std::string shows_scaled(SDL_Surface *frame, int x0, int y0, int n, Uint32 border) {
    SDL_Surface *video = SDL_GetVideoSurface();
    for (int y = 0; y < video->h; y++) {
        for (int x = 0; x < video->w; x++) {
            int fx = x - x0, fy = y - y0;
            bool inside = fx >= 0 && fy >= 0 && fx < frame->w * n && fy < frame->h * n;
            Uint32 want = inside ? pixel_of(frame, fx / n, fy / n) : border;
            if (pixel_of(video, x, y) != want)
                return "differs at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    return "";
}

std::vector<Uint8> pixels_of(SDL_Surface *s) {
    const Uint8 *p = (const Uint8 *)s->pixels;
    return std::vector<Uint8>(p, p + (size_t)s->pitch * s->h);
}

/* A frame of whole cells: the engine at that font size on a display of the
 * video surface's size and format, in the colours of like. */
struct WholeReference {
    SDL_Surface *display = nullptr;
    Charactron *ctx = nullptr;

    WholeReference(int width, int height, int size, int status, const Charactron *like) {
        const SDL_PixelFormat *f = SDL_GetVideoSurface()->format;
        display = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask,
                                       f->Gmask, f->Bmask, f->Amask);
        testing::internal::CaptureStderr();
        ctx = charactron_open_sized(open_default_font(), display, size, status);
        testing::internal::GetCapturedStderr();
        charactron_setcolor(ctx, 0, charactron_getcolor(like, 0));
        charactron_setcolor(ctx, 1, charactron_getcolor(like, 1));
    }
    ~WholeReference() {
        charactron_free(ctx);
        SDL_FreeSurface(display);
    }
    void page(const SDL_MemSpan *span, Sint32 start, const char *status = nullptr) {
        layout_page(ctx, span, &start, NULL);
        if (status)
            status_line_draw(ctx, status);
        charactron_present(ctx);
    }
};

class WindowTest : public AppWindow {
  protected:
    int scale = 1;
    DisplayProfile profile = display_profile_default();
    int status = STATUS_AUTO;
    int font_size = 0;
    SDL_MemSpan span = {};

    void settings(Settings *settings) override {
        settings->scale = scale;
        settings->display = profile;
        settings->status = status;
        settings->font_size = font_size;
    }

    void SetUp() override {
        span.data = (Uint8 *)BOOK;
        span.length = (Sint32)strlen(BOOK);
    }

    void open() {
        AppWindow::SetUp();
        /* Not white, so that a border shows where it is. */
        SDL_Color paper = {250, 240, 200, 0};
        charactron_setcolor(ctx, 0, paper);
    }

    Uint32 video_paper() {
        Uint8 r, g, b;
        SDL_GetRGB(ctx->paper, ctx->canvas->format, &r, &g, &b);
        return SDL_MapRGB(SDL_GetVideoSurface()->format, r, g, b);
    }
};

TEST_F(WindowTest, ScaledFramesAreTheFrameInBlocks) {
    for (int n : {1, 2, 3, 8}) {
        SCOPED_TRACE("scale " + std::to_string(n));
        scale = n;
        open();
        SDL_Surface *video = SDL_GetVideoSurface();
        ASSERT_EQ(video->w, DISPLAY_WIDTH * n);
        ASSERT_EQ(video->h, DISPLAY_HEIGHT * n);
        EXPECT_EQ(ctx->display == video, n == 1) << "scale 1 presents straight onto the window";
        Reference reference(profile, ctx);
        for (Sint32 start : {0, 87}) {
            window_show(&program.window, ctx, &span, start, "book.txt [1/2]");
            reference.page(&span, start);
            EXPECT_EQ(shows_scaled(reference.display, 0, 0, n, 0), "");
        }
        TearDown();
    }
}

TEST_F(WindowTest, OtherSizesHaveTheirOwnGrid) {
    const struct {
        int width, height, scale;
        int columns, rows;
    } cases[] = {
        {320, 240, 1, 60, 22},
        {320, 240, 2, 60, 22},
        {640, 480, 1, 120, 45},
        {160, 128, 3, 30, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.scale));
        profile.width = c.width;
        profile.height = c.height;
        scale = c.scale;
        ::testing::internal::CaptureStderr();
        open();
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "Display is (" + std::to_string(c.columns) + "," + std::to_string(c.rows) +
                            ")\n");
        EXPECT_EQ(ctx->columns, c.columns);
        EXPECT_EQ(ctx->rows, c.rows);
        Reference reference(profile, ctx);
        window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
        reference.page(&span, 0);
        EXPECT_EQ(shows_scaled(reference.display, 0, 0, c.scale, 0), "");
        TearDown();
    }
}

/* A screen of 1000 x 800 takes the frame at scale 3, centred, the rest in
 * the paper colour; out of it, the window is as it was. */
TEST_F(WindowTest, TheWholeScreenHoldsTheFrameAtTheLargestScaleThatFits) {
    status = STATUS_OFF;
    open();
    Reference reference(profile, ctx);
    program.window.screen_w = 1000;
    program.window.screen_h = 800;
    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 1), 0);
    SDL_Surface *video = SDL_GetVideoSurface();
    EXPECT_EQ(video->w, 1000);
    EXPECT_EQ(video->h, 800);
    EXPECT_TRUE(video->flags & SDL_FULLSCREEN);
    EXPECT_EQ(program.window.shown, 3);
    window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
    reference.page(&span, 0);
    int x0 = (1000 - DISPLAY_WIDTH * 3) / 2, y0 = (800 - DISPLAY_HEIGHT * 3) / 2;
    EXPECT_EQ(shows_scaled(reference.display, x0, y0, 3, video_paper()), "");

    /* The paper of the next book colours the borders too. */
    SDL_Color night = {0, 0, 64, 0};
    charactron_setcolor(ctx, 0, night);
    charactron_setcolor(reference.ctx, 0, night);
    window_show(&program.window, ctx, &span, 87, "book.txt [2/2]");
    reference.page(&span, 87);
    EXPECT_EQ(shows_scaled(reference.display, x0, y0, 3, video_paper()), "");

    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 0), 0);
    video = SDL_GetVideoSurface();
    EXPECT_EQ(video->w, DISPLAY_WIDTH);
    EXPECT_FALSE(video->flags & SDL_FULLSCREEN);
    EXPECT_EQ(ctx->display, video);
    window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
    reference.page(&span, 0);
    EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, 0), "");
}

/* A screen smaller than twice the frame shows it once; one that SDL cannot
 * measure, at the window's own scale. */
TEST_F(WindowTest, SmallAndUnknownScreens) {
    scale = 2;
    open();
    program.window.screen_w = 400;
    program.window.screen_h = 300;
    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 1), 0);
    EXPECT_EQ(program.window.shown, 1);
    EXPECT_EQ(program.window.frame.x, (400 - DISPLAY_WIDTH) / 2);
    program.window.screen_w = program.window.screen_h = 0;
    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 1), 0);
    EXPECT_EQ(program.window.shown, 2);
    EXPECT_EQ(SDL_GetVideoSurface()->w, DISPLAY_WIDTH * 2);
}

/* F11 goes to the whole screen and back, the page kept. */
TEST_F(WindowTest, TheFullscreenActionTogglesIt) {
    open();
    program.window.screen_w = 800;
    program.window.screen_h = 600;
    std::vector<Sint32> pages = {2, 0, 87};
    ShownBook reader;
    book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/book.txt");
    for (int fullscreen : {1, 0}) {
        SDL_Event f11;
        memset(&f11, 0, sizeof f11);
        f11.type = SDL_KEYDOWN;
        f11.key.keysym.sym = SDLK_F11;
        book_event(&program, &reader, &f11);
        EXPECT_EQ(program.window.fullscreen, fullscreen);
        EXPECT_EQ(SDL_GetVideoSurface()->w, fullscreen ? 800 : DISPLAY_WIDTH);
        book_frame(&program, &reader);
        EXPECT_EQ(window_title(), "book.txt [1/2]");
    }
}

/* On X11, SDL sets a mode by taking every key up, then puts down again the
 * keys the server still holds and drops the events queued meanwhile, the
 * release of F11 among them when it comes at that moment. The filter plays
 * the server here: each key SDL takes up is put down again. */
int held_by_the_server(const SDL_Event *event) {
    if (event->type == SDL_KEYUP)
        SDL_GetKeyState(NULL)[event->key.keysym.sym] = SDL_PRESSED;
    return 1;
}

/* F11 is up after each switch, or SDL would drop its next press as no
 * change and the next F11 would not switch back; Ctrl, a modifier, is as
 * SDL has it. */
TEST_F(WindowTest, TheKeyThatSwitchesCountsAgain) {
    open();
    program.window.screen_w = 800;
    program.window.screen_h = 600;
    std::vector<Sint32> pages = {2, 0, 87};
    ShownBook reader;
    book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/book.txt");
    Uint8 *keys = SDL_GetKeyState(NULL);
    for (int fullscreen : {1, 0}) {
        SDL_Event f11;
        memset(&f11, 0, sizeof f11);
        f11.type = SDL_KEYDOWN;
        f11.key.keysym.sym = SDLK_F11;
        keys[SDLK_F11] = keys[SDLK_LCTRL] = SDL_PRESSED;
        SDL_SetEventFilter(held_by_the_server);
        book_event(&program, &reader, &f11);
        SDL_SetEventFilter(NULL);
        EXPECT_EQ(program.window.fullscreen, fullscreen);
        EXPECT_EQ(keys[SDLK_F11], SDL_RELEASED);
        EXPECT_EQ(keys[SDLK_LCTRL], SDL_PRESSED);
    }
    keys[SDLK_LCTRL] = SDL_RELEASED;
}

TEST(VideoDriver, TitledDrivers) {
    for (const char *titled : {"x11", "windib", "directx", "Quartz", "dummy"})
        EXPECT_TRUE(video_driver_titled(titled)) << titled;
    for (const char *bare : {"fbcon", "directfb", "svgalib", "caca", "aalib", "ggi", ""})
        EXPECT_FALSE(video_driver_titled(bare)) << bare;
}

/* Where the caption is drawn in the window: asked for, or by default on
 * the whole screen; not in a titled window, nor when refused. */
TEST_F(WindowTest, TheCaptionIsDrawnWhereNoTitleShowsIt) {
    const struct {
        int status, fullscreen, drawn;
    } cases[] = {
        {STATUS_AUTO, 0, 0}, {STATUS_AUTO, 1, 1}, {STATUS_ON, 0, 1},
        {STATUS_OFF, 1, 0},  {STATUS_ON, 1, 1},   {STATUS_OFF, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + " fullscreen " +
                     std::to_string(c.fullscreen));
        status = c.status;
        open();
        program.window.screen_w = DISPLAY_WIDTH * 2;
        program.window.screen_h = DISPLAY_HEIGHT * 2;
        ASSERT_EQ(window_set_fullscreen(&program.window, ctx, c.fullscreen), 0);
        EXPECT_EQ(program.window.line.enabled, c.drawn);
        Reference reference(profile, ctx);
        window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
        reference.page(&span, 0, c.drawn ? "book.txt [1/2]" : nullptr);
        EXPECT_EQ(shows_scaled(reference.display, program.window.frame.x, program.window.frame.y,
                               program.window.shown, video_paper()),
                  "");
        TearDown();
    }
}

/* The line is the last row in the ink colour with the caption in the
 * paper's; a caption too long for it keeps its end. */
TEST_F(WindowTest, TheStatusLineIsTheLastRowInverted) {
    open();
    SDL_MemSpan empty = {};
    empty.data = (Uint8 *)"";
    Sint32 start = 0;
    layout_page(ctx, &empty, &start, NULL);
    status_line_draw(ctx, "a");
    SDL_Surface *canvas = ctx->canvas;
    SDL_Color ink = ctx->glyphs->format->palette->colors[0];
    Uint32 ink_pixel = SDL_MapRGB(canvas->format, ink.r, ink.g, ink.b);
    int row_top = (ctx->rows - 1) * CHARACTRON_CELL_H;
    int inked = 0, paper = 0;
    for (int y = row_top; y < row_top + CHARACTRON_CELL_H; y++)
        for (int x = CHARACTRON_CELL_W; x < canvas->w; x++)
            inked += pixel_of(canvas, x, y) == ink_pixel;
    for (int x = 0; x < CHARACTRON_CELL_W; x++)
        for (int y = row_top; y < row_top + CHARACTRON_CELL_H; y++)
            paper += pixel_of(canvas, x, y) == ctx->paper;
    EXPECT_EQ(inked, (canvas->w - CHARACTRON_CELL_W) * CHARACTRON_CELL_H);
    EXPECT_GT(paper, 10) << "the letter is drawn in the paper's colour";
    EXPECT_EQ(pixel_of(canvas, 0, row_top - 1), ctx->paper) << "the row above is the page's";

    std::string tail(ctx->columns, 'x');
    std::string caption = "long name " + std::string(100, 'y') + " " + tail;
    layout_page(ctx, &empty, &start, NULL);
    status_line_draw(ctx, caption.c_str());
    std::vector<Uint8> long_line = pixels_of(canvas);
    layout_page(ctx, &empty, &start, NULL);
    status_line_draw(ctx, ("\xE2\x80\xA6" + tail.substr(1)).c_str());
    EXPECT_TRUE(pixels_of(canvas) == long_line) << "an ellipsis and the caption's end";
}

TEST(StatusLine, ShownForTwoSecondsAfterEachChange) {
    StatusLine line = {};
    line.enabled = 1;
    EXPECT_EQ(status_line_update(&line, "a [1/9]", 1000), 1);
    EXPECT_EQ(status_line_expired(&line, 2999), 0);
    EXPECT_EQ(status_line_expired(&line, 3000), 1);
    EXPECT_EQ(status_line_update(&line, "a [1/9]", 2500), 1) << "the same caption, in time";
    EXPECT_EQ(status_line_update(&line, "a [1/9]", 3000), 0) << "the same caption, too late";
    EXPECT_EQ(status_line_expired(&line, 9000), 0) << "the frame shown has no line";
    EXPECT_EQ(status_line_update(&line, "a [2/9]", 9000), 1) << "a new caption";
    EXPECT_EQ(status_line_update(&line, "a [1/9]", 9001), 1);
    line.enabled = 0;
    EXPECT_EQ(status_line_update(&line, "a [3/9]", 9002), 0);
    EXPECT_EQ(status_line_expired(&line, 20000), 0);
}

/* A prompt's caption stays on every frame while it is held, whatever the
 * setting; a notice is due for six seconds from when it was given, then the
 * frame is shown again without it. */
TEST(StatusLine, HeldForAPromptAndANoticeForSixSeconds) {
    StatusLine line = {};
    line.held = 1;
    EXPECT_EQ(status_line_update(&line, "Find: wa", 1000), 1) << "not enabled, but held";
    EXPECT_EQ(status_line_update(&line, "Find: wa", 60000), 1);
    EXPECT_EQ(status_line_expired(&line, 90000), 0) << "a held line does not expire";
    line.held = 0;
    EXPECT_EQ(status_line_update(&line, "a [1/9]", 90000), 0);

    EXPECT_EQ(status_line_notice_due(&line, 0), nullptr) << "no notice given";
    status_line_notice(&line, "lectov.conf:2: no setting is named \"x\"", 5000);
    EXPECT_STREQ(status_line_notice_due(&line, 5000), "lectov.conf:2: no setting is named \"x\"");
    EXPECT_EQ(status_line_expired(&line, 5000 + STATUS_NOTICE_MS - 1), 0);
    EXPECT_EQ(status_line_expired(&line, 5000 + STATUS_NOTICE_MS), 1);
    EXPECT_EQ(status_line_notice_due(&line, 5000 + STATUS_NOTICE_MS), nullptr);
    EXPECT_EQ(status_line_expired(&line, 99999), 0) << "the frame shown has no notice";
    EXPECT_EQ(status_line_notice_due(&line, 5001), nullptr) << "a notice is given once";
}

/* The canvas rows of grid row from in canvas a are those of row to in b. */
bool same_rows(SDL_Surface *a, int from, const std::vector<Uint8> &b, int to, int pitch) {
    size_t size = (size_t)pitch * CHARACTRON_CELL_H;
    const Uint8 *p = (const Uint8 *)a->pixels + (size_t)from * size;
    return memcmp(p, b.data() + (size_t)to * size, size) == 0;
}

/* A notice takes the rows it needs at the foot of the page, broken at a
 * space, inverted as the status line is, above the prompt's line when one
 * is held; it is drawn in every setting, and the page comes back whole
 * once its time is up. */
TEST_F(WindowTest, ANoticeOverTheLastRows) {
    status = STATUS_OFF;
    open();
    SDL_MemSpan empty = {};
    empty.data = (Uint8 *)"";
    Sint32 start = 0;
    SDL_Surface *canvas = ctx->canvas;
    int last = ctx->rows - 1;
    std::string first(ctx->columns - 5, 'a'), second = "bbbbbbbbbb";

    layout_page(ctx, &empty, &start, NULL);
    status_line_draw(ctx, (first + " ").c_str());
    std::vector<Uint8> first_alone = pixels_of(canvas);
    layout_page(ctx, &empty, &start, NULL);
    status_line_draw(ctx, second.c_str());
    std::vector<Uint8> second_alone = pixels_of(canvas);
    layout_page(ctx, &empty, &start, NULL);
    std::vector<Uint8> blank = pixels_of(canvas);

    layout_page(ctx, &empty, &start, NULL);
    EXPECT_EQ(status_line_draw_notice(ctx, (first + " " + second).c_str(), 0), 2);
    EXPECT_TRUE(same_rows(canvas, last - 1, first_alone, last, canvas->pitch));
    EXPECT_TRUE(same_rows(canvas, last, second_alone, last, canvas->pitch));
    EXPECT_TRUE(same_rows(canvas, last - 2, blank, last - 2, canvas->pitch));

    layout_page(ctx, &empty, &start, NULL);
    EXPECT_EQ(status_line_draw_notice(ctx, second.c_str(), 1), 1);
    EXPECT_TRUE(same_rows(canvas, last - 1, second_alone, last, canvas->pitch)) << "above";
    EXPECT_TRUE(same_rows(canvas, last, blank, last, canvas->pitch));

    layout_page(ctx, &empty, &start, NULL);
    std::string endless;
    for (int i = 0; i < 200; i++)
        endless += "word ";
    EXPECT_EQ(status_line_draw_notice(ctx, endless.c_str(), 0), ctx->rows / 2) << "at most half";

    Reference reference(profile, ctx);
    window_notice(&program.window, second.c_str(), SDL_GetTicks());
    window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
    reference.page(&span, 0, second.c_str());
    EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, video_paper()), "")
        << "with -status off too";
    program.window.line.noticed -= STATUS_NOTICE_MS;
    EXPECT_EQ(window_caption_expired(&program.window, SDL_GetTicks()), 1);
    window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
    reference.page(&span, 0);
    EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, video_paper()), "");

    window_hold_caption(&program.window, 1);
    window_show(&program.window, ctx, &span, 0, "Find: wo");
    reference.page(&span, 0, "Find: wo");
    EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, video_paper()), "")
        << "a prompt held, with -status off";
}

/* During pagination the caption alone, on an empty page, with the
 * engine's measuring state put back for the next page. */
TEST_F(WindowTest, TheProgressCaptionLeavesTheEngineAsItWas) {
    status = STATUS_ON;
    open();
    Reference reference(profile, ctx);
    ctx->flags &= ~CHARACTRON_DRAW;
    ctx->row = 7;
    ctx->column = 3;
    ctx->cells_left = 5;
    window_show_caption(&program.window, ctx, "big.txt [paginating 40%]");
    EXPECT_EQ(ctx->flags, 0u);
    EXPECT_EQ(ctx->row, 7);
    EXPECT_EQ(ctx->column, 3);
    EXPECT_EQ(ctx->cells_left, 5);
    EXPECT_EQ(window_title(), "big.txt [paginating 40%]");
    SDL_MemSpan empty = {};
    empty.data = (Uint8 *)"";
    reference.page(&empty, 0, "big.txt [paginating 40%]");
    EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, 0), "");
}

} // namespace

namespace {

/* With a font size the window is filled with whole cells, and stays so as
 * it is resized, as the font size changes and on the whole screen; back to
 * the designed picture, the grid of -size at the window's size, in its
 * middle where the window is wider than the designed grid goes. */
TEST_F(WindowTest, AFontSizeFillsTheWindowWithWholeCellsAtEverySize) {
    font_size = 2;
    ASSERT_EQ(display_profile_parse_window("800x600", &profile), 0);
    open();
    SDL_Surface *video = SDL_GetVideoSurface();
    EXPECT_EQ(video->w, 800);
    EXPECT_EQ(video->h, 600);
    EXPECT_EQ(window_display(&program.window), nullptr);
    EXPECT_EQ(charactron_columns(ctx), 50);
    EXPECT_EQ(charactron_rows(ctx), 18);
    {
        WholeReference reference(800, 600, 2, 0, ctx);
        window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
        reference.page(&span, 0);
        EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, 0), "");
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(window_resize(&program.window, ctx, 1000, 700), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (62,21)\n");
    EXPECT_EQ(SDL_GetVideoSurface()->w, 1000);
    {
        WholeReference reference(1000, 700, 2, 0, ctx);
        window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
        reference.page(&span, 0);
        EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, 0), "");
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(window_set_font_size(&program.window, ctx, 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (41,14)\n");
    {
        WholeReference reference(1000, 700, 3, 0, ctx);
        window_show(&program.window, ctx, &span, 87, "book.txt [2/2]");
        reference.page(&span, 87);
        EXPECT_EQ(shows_scaled(reference.display, 0, 0, 1, 0), "");
    }

    /* The whole screen at the same font size, a row kept under the grid for
     * the caption: the page's rows are the page without it. */
    program.window.screen_w = 1280;
    program.window.screen_h = 1024;
    testing::internal::CaptureStderr();
    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (53,20)\n");
    EXPECT_EQ(SDL_GetVideoSurface()->w, 1280);
    EXPECT_EQ(charactron_status_row(ctx), 20);
    {
        WholeReference with(1280, 1024, 3, 1, ctx), without(1280, 1024, 3, 1, ctx);
        window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
        with.page(&span, 0, "book.txt [1/2]");
        EXPECT_EQ(shows_scaled(with.display, 0, 0, 1, 0), "");
        without.page(&span, 0);
        int caption_top = with.ctx->origin_y + 20 * CHARACTRON_CELL_H * 3;
        int differ_above = 0, differ_below = 0;
        for (int y = 0; y < 1024; y++)
            for (int x = 0; x < 1280; x++)
                (y < caption_top ? differ_above : differ_below) +=
                    pixel_of(with.display, x, y) != pixel_of(without.display, x, y);
        EXPECT_EQ(differ_above, 0) << "the caption covers no line of text";
        EXPECT_GT(differ_below, 0);
    }
    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 0), 0);
    EXPECT_EQ(SDL_GetVideoSurface()->w, 1000);
    EXPECT_EQ(charactron_rows(ctx), 14);

    /* The designed picture in 1000 x 700: the widest designed grid, 682
     * pixels wide, in the middle on the paper. */
    testing::internal::CaptureStderr();
    ASSERT_EQ(window_set_font_size(&program.window, ctx, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Display is (127,65)\n");
    EXPECT_EQ(program.window.frame.x, (1000 - 682) / 2);
    DisplayProfile widest = display_profile_fitted(1000, 700);
    Reference reference(widest, ctx);
    window_show(&program.window, ctx, &span, 0, "book.txt [1/2]");
    reference.page(&span, 0);
    EXPECT_EQ(shows_scaled(reference.display, (1000 - 682) / 2, 0, 1, video_paper()), "");
    /* Narrower than that, the window is the designed display itself. */
    ASSERT_EQ(window_resize(&program.window, ctx, 320, 240), 0);
    EXPECT_EQ(window_display(&program.window), nullptr);
    EXPECT_EQ(charactron_columns(ctx), 60);
    EXPECT_EQ(charactron_rows(ctx), 22);
}

/* From the designed picture the first size larger or smaller than its
 * cells at the window's scale; at the ends the sizes stay. */
TEST_F(WindowTest, FontSizesStepFromTheDesignedCells) {
    open();
    const struct {
        int scale, size, step, next;
    } cases[] = {
        {1, 0, 1, 1}, {1, 0, -1, 0}, {2, 0, 1, 2},  {2, 0, -1, 1}, {3, 0, 1, 3}, {3, 0, -1, 1},
        {8, 0, 1, 6}, {8, 0, -1, 5}, {1, 1, -1, 1}, {1, 1, 1, 2},  {1, 8, 1, 8}, {1, 4, -1, 3},
    };
    for (const auto &c : cases) {
        program.window.scale = c.scale;
        program.window.font_size = c.size;
        EXPECT_EQ(window_font_step(&program.window, c.step), c.next)
            << "scale " << c.scale << " size " << c.size << " step " << c.step;
    }
}

} // namespace

namespace {

/* The window as the reader left it is kept once the reader changed it, and
 * comes back for what the file and the command line leave. */
TEST_F(WindowTest, TheWindowAsLeftComesBackUnlessTheSettingsSayOtherwise) {
    TempDir dir;
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    open();
    window_keep(&program.window);
    Settings recalled;
    settings_default(&recalled);
    window_recall(&recalled);
    EXPECT_EQ(recalled.display.width, DISPLAY_WIDTH) << "nothing kept before the reader changed it";

    testing::internal::CaptureStderr();
    ASSERT_EQ(window_set_font_size(&program.window, ctx, 3), 0);
    ASSERT_EQ(window_resize(&program.window, ctx, 1000, 700), 0);
    testing::internal::GetCapturedStderr();
    program.window.changed = 1;
    window_keep(&program.window);
    settings_default(&recalled);
    window_recall(&recalled);
    EXPECT_EQ(recalled.display.width, 1000);
    EXPECT_EQ(recalled.display.height, 700);
    EXPECT_EQ(recalled.font_size, 3);
    EXPECT_EQ(recalled.fullscreen, 0);

    char why[256];
    settings_default(&recalled);
    ASSERT_EQ(settings_line(&recalled, "font-size 5", why, sizeof why), 0);
    ASSERT_EQ(settings_line(&recalled, "scale 2", why, sizeof why), 0);
    ASSERT_EQ(settings_line(&recalled, "fullscreen off", why, sizeof why), 0);
    window_recall(&recalled);
    EXPECT_EQ(recalled.font_size, 5);
    EXPECT_EQ(recalled.display.width, DISPLAY_WIDTH) << "the scale sets the window's size";
    EXPECT_EQ(recalled.fullscreen, 0);

    /* Back to the designed picture on the whole screen, kept as such. */
    program.window.screen_w = 1280;
    program.window.screen_h = 1024;
    testing::internal::CaptureStderr();
    ASSERT_EQ(window_set_font_size(&program.window, ctx, 0), 0);
    ASSERT_EQ(window_set_fullscreen(&program.window, ctx, 1), 0);
    testing::internal::GetCapturedStderr();
    window_keep(&program.window);
    settings_default(&recalled);
    recalled.font_size = 4;
    window_recall(&recalled);
    EXPECT_EQ(recalled.font_size, 0);
    EXPECT_EQ(recalled.fullscreen, 1);
    EXPECT_EQ(recalled.display.width, 1000) << "the window's size off the whole screen";
}

} // namespace
