/* A book on another grid while it is read: the window resized and the font
 * sizes changed lay it out again, its page holding the first character of
 * the page shown before, in either layout; a change while that runs wins
 * (tests/app/pagination_progress_test.cpp holds the poll that sees it). */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/reading/book_layout.h"
#include "app/reading/book_screen.h"
#include "app_support.h"
#include "app_window.h"
#include "tests/support/system_test.h"

namespace {

Sint32 page_holding(const Sint32 *pages, Sint32 offset) {
    Sint32 page = 1;
    while (page < pages[0] && pages[page + 1] <= offset)
        page++;
    return page;
}

std::vector<Sint32> table_of(const Sint32 *pages) {
    return std::vector<Sint32>(pages, pages + pages[0] + 1);
}

SDL_Event key_event(SDLKey sym, Uint16 unicode) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    return event;
}

SDL_Event resize_event(int width, int height) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_VIDEORESIZE;
    event.resize.w = width;
    event.resize.h = height;
    return event;
}

class BookRegrid : public AppWindow {
  protected:
    TempDir dir;
    std::string text = hard_wrapped_book(1600); /* past a poll of pagination */
    std::string path;
    SDL_MemSpan span = {};
    Sint32 *designed = nullptr;
    BookLayout layout;
    ShownBook reader;

    void settings(Settings *settings) override {
        settings->font_size = 2;
        display_profile_parse_window("800x600", &settings->display);
    }

    void SetUp() override {
        AppWindow::SetUp();
        if (HasFatalFailure())
            return;
        path = dir.file("wrapped.txt", text);
        set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
        designed = paginate(ctx, &span);
        ASSERT_NE(designed, nullptr);
        book_layout_begin(&layout, &span, designed);
        book_layout_fit(&layout, ctx);
        book_begin_on(&program, &reader, designed, &span, path.c_str());
        book_screen_lay_out(&reader, &layout);
        SDL_EventState(SDL_VIDEORESIZE, SDL_ENABLE);
    }

    void TearDown() override {
        screens_clear(&program);
        reader.on = nullptr;
        book_layout_free(&layout);
        free(designed);
        SDL_SetModState(KMOD_NONE);
        SDL_Event left;
        while (SDL_PollEvent(&left))
            ;
        AppWindow::TearDown();
    }

    void ctrl(SDLKey sym, Uint16 unicode) {
        SDL_SetModState(KMOD_LCTRL);
        SDL_Event event = key_event(sym, unicode);
        book_event(&program, &reader, &event);
        SDL_SetModState(KMOD_NONE);
    }

    /* The page shown holds offset, and the tables are the grid's own. */
    void expect_shown_at(Sint32 offset, int reflowed) {
        const Sint32 *pages = book_screen_pages(&reader);
        Sint32 *fresh;
        if (reflowed) {
            fresh = paginate_reflow(ctx, &span, book_layout_breaks(&layout), NULL, NULL);
        } else {
            fresh = paginate(ctx, &span);
        }
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(table_of(pages), table_of(fresh));
        free(fresh);
        EXPECT_EQ(reader.view.page, page_holding(pages, offset));
        EXPECT_EQ(reader.view.count, pages[0]);
        EXPECT_EQ(layout.columns, charactron_columns(ctx));
        EXPECT_EQ(layout.rows, charactron_rows(ctx));
        book_frame(&program, &reader);
        EXPECT_EQ(window_title(), "wrapped.txt [" + std::to_string(reader.view.page) + "/" +
                                      std::to_string(pages[0]) + "]");
    }
};

/* Ctrl+plus, a resize, Ctrl+minus, Ctrl+0: each lays the book out for its
 * grid, the page holding the first character of the page shown before the
 * first of them, as long as the reader turns no page. */
TEST_F(BookRegrid, EachChangeKeepsTheFirstCharacterOfThePage) {
    reader.view.page = 40;
    Sint32 first = designed[40];
    testing::internal::CaptureStderr();
    ctrl(SDLK_EQUALS, '=');
    EXPECT_EQ(program.window.font_size, 3);
    expect_shown_at(first, 0);
    SDL_Event resized = resize_event(1000, 700);
    book_event(&program, &reader, &resized);
    EXPECT_EQ(SDL_GetVideoSurface()->w, 1000);
    expect_shown_at(first, 0);
    ctrl(SDLK_MINUS, '-');
    EXPECT_EQ(program.window.font_size, 2);
    expect_shown_at(first, 0);
    ctrl(SDLK_0, '0');
    EXPECT_EQ(program.window.font_size, 0);
    EXPECT_EQ(charactron_columns(ctx), 127);
    expect_shown_at(first, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(program.window.changed);

    /* A turn, and the next change keeps the new page's first character. */
    SDL_Event right = key_event(SDLK_RIGHT, 0);
    book_event(&program, &reader, &right);
    first = book_screen_pages(&reader)[reader.view.page];
    testing::internal::CaptureStderr();
    ctrl(SDLK_KP_PLUS, '+');
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(program.window.font_size, 1);
    expect_shown_at(first, 0);
}

/* Reflowed, the reflowed table is made for the grid with the same soft
 * breaks; the designed one when it is chosen again. */
TEST_F(BookRegrid, ReflowedBooksAreLaidOutAgainToo) {
    reader.view.page = 30;
    SDL_Event w = key_event((SDLKey)'w', 'w');
    book_event(&program, &reader, &w);
    ASSERT_EQ(layout.reflow, 1);
    Sint32 first = book_screen_pages(&reader)[reader.view.page];
    const ReflowBreaks *breaks = book_layout_breaks(&layout);
    testing::internal::CaptureStderr();
    SDL_Event resized = resize_event(640, 480);
    book_event(&program, &reader, &resized);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(book_layout_breaks(&layout), breaks);
    expect_shown_at(first, 1);
    EXPECT_EQ(layout.designed, nullptr) << "made when it is chosen";
    first = book_screen_pages(&reader)[reader.view.page];
    book_event(&program, &reader, &w);
    ASSERT_EQ(layout.reflow, 0);
    Sint32 *fresh = paginate(ctx, &span);
    EXPECT_EQ(table_of(book_screen_pages(&reader)), table_of(fresh));
    EXPECT_EQ(reader.view.page, page_holding(fresh, first));
    free(fresh);
}

/* A resize queued meanwhile abandons the pagination for the font size and
 * stays queued; the book is laid out for the resized window once the loop
 * reads it. The book is not left. */
TEST_F(BookRegrid, AChangeWhileTheBookIsLaidOutAgainWins) {
    reader.view.page = 25;
    Sint32 first = designed[25];
    SDL_Event resized = resize_event(1000, 700);
    ASSERT_EQ(SDL_PushEvent(&resized), 0);
    testing::internal::CaptureStderr();
    ctrl(SDLK_EQUALS, '=');
    EXPECT_EQ(book_ended(&program, &reader), READER_READING);
    EXPECT_EQ(program.window.font_size, 3);
    EXPECT_NE(layout.columns, charactron_columns(ctx)) << "left for the change after it";
    EXPECT_EQ(table_of(book_screen_pages(&reader)), table_of(designed));
    SDL_Event queued;
    ASSERT_EQ(SDL_PollEvent(&queued), 1);
    ASSERT_EQ(queued.type, SDL_VIDEORESIZE);
    book_event(&program, &reader, &queued);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(charactron_columns(ctx), 41);
    expect_shown_at(first, 0);
}

} // namespace
