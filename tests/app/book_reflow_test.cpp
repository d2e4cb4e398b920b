/* A hard-wrapped book reflowed while it is read: the layout's tables, the
 * key that changes it keeping the place, and r bringing back the layout
 * saved with the place. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/reading/book_layout.h"
#include "app/reading/book_screen.h"
#include "app/places/saved_places.h"
#include "app_support.h"
#include "tests/support/system_test.h"
#include "app_window.h"

namespace {

int abandon(void *, Sint32, Sint32) {
    return 1;
}

class BookReflow : public AppWindow {
  protected:
    TempDir dir;
    std::string text = hard_wrapped_book(1600); /* past a poll of pagination */
    std::string path;
    SDL_MemSpan span = {};
    Sint32 *designed = nullptr;
    BookLayout layout;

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
    }

    void TearDown() override {
        book_layout_free(&layout);
        free(designed);
        AppWindow::TearDown();
    }

    std::vector<Sint32> reference_reflowed() {
        ReflowBreaks *breaks = reflow_measure(ctx, &span, NULL, NULL);
        Sint32 *pages = paginate_reflow(ctx, &span, breaks, NULL, NULL);
        std::vector<Sint32> table(pages, pages + pages[0] + 1);
        free(pages);
        reflow_free(breaks);
        return table;
    }

    void press(ShownBook *reader, char c) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = (SDLKey)c;
        event.key.keysym.unicode = (Uint16)c;
        book_event(&program, reader, &event);
    }
};

/* The page that holds offset in a table. */
Sint32 page_holding(const Sint32 *pages, Sint32 offset) {
    Sint32 page = 1;
    while (page < pages[0] && pages[page + 1] <= offset)
        page++;
    return page;
}

TEST_F(BookReflow, TheLayoutsTablesAreMadeOnceAndKept) {
    EXPECT_EQ(book_layout_pages(&layout), designed);
    EXPECT_EQ(book_layout_breaks(&layout), nullptr);
    /* Left by its poll, the book stays as designed. */
    EXPECT_EQ(book_layout_choose(&layout, ctx, 1, abandon, nullptr), -1);
    EXPECT_EQ(layout.reflow, 0);
    EXPECT_EQ(book_layout_pages(&layout), designed);

    ASSERT_EQ(book_layout_choose(&layout, ctx, 1, NULL, NULL), 0);
    const Sint32 *reflowed = book_layout_pages(&layout);
    std::vector<Sint32> want = reference_reflowed();
    ASSERT_EQ(std::vector<Sint32>(reflowed, reflowed + reflowed[0] + 1), want);
    EXPECT_LT(want[0], designed[0]) << "the comb of long and short rows is gone";
    EXPECT_NE(book_layout_breaks(&layout), nullptr);

    ASSERT_EQ(book_layout_choose(&layout, ctx, 0, abandon, nullptr), 0);
    EXPECT_EQ(book_layout_pages(&layout), designed);
    ASSERT_EQ(book_layout_choose(&layout, ctx, 1, abandon, nullptr), 0) << "not paginated again";
    EXPECT_EQ(book_layout_pages(&layout), reflowed);
}

/* w shows the page of the other layout that holds the first character of
 * the page shown; w again at once returns to the very page; after a turn,
 * the first character decides again. */
TEST_F(BookReflow, WKeepsThePlace) {
    ASSERT_EQ(book_layout_choose(&layout, ctx, 1, NULL, NULL), 0);
    std::vector<Sint32> reflowed(book_layout_pages(&layout),
                                 book_layout_pages(&layout) + book_layout_pages(&layout)[0] + 1);
    ASSERT_EQ(book_layout_choose(&layout, ctx, 0, NULL, NULL), 0);
    for (Sint32 page : {1, 2, 9, designed[0] / 2, designed[0] - 1, designed[0]}) {
        SCOPED_TRACE("page " + std::to_string(page));
        ShownBook reader;
        book_begin_on(&program, &reader, designed, &span, path.c_str());
        book_screen_lay_out(&reader, &layout);
        reader.view.page = page;
        press(&reader, 'w');
        ASSERT_EQ(layout.reflow, 1);
        Sint32 there = page_holding(reflowed.data(), designed[page]);
        EXPECT_EQ(reader.view.page, there);
        EXPECT_EQ(reader.view.count, reflowed[0]);
        book_frame(&program, &reader);
        EXPECT_EQ(window_title(), "wrapped.txt [" + std::to_string(there) + "/" +
                                      std::to_string(reflowed[0]) + "]");
        press(&reader, 'w');
        EXPECT_EQ(layout.reflow, 0);
        EXPECT_EQ(reader.view.page, page);
        EXPECT_EQ(reader.view.count, designed[0]);
        if (page < designed[0]) {
            press(&reader, 'w');
            reader.view.page = there + 1;
            press(&reader, 'w');
            EXPECT_EQ(reader.view.page, page_holding(designed, reflowed[there + 1]));
        }
    }
}

/* The reflowed page is drawn as the layout draws it with the book's breaks. */
TEST_F(BookReflow, TheReflowedPageIsShown) {
    ShownBook reader;
    book_begin_on(&program, &reader, designed, &span, path.c_str());
    book_screen_lay_out(&reader, &layout);
    reader.view.page = 5;
    press(&reader, 'w');
    const Sint32 *pages = book_layout_pages(&layout);
    book_frame(&program, &reader);
    std::vector<Uint8> shown = screen_pixels();
    Sint32 start = pages[reader.view.page];
    layout_page_reflow(ctx, &span, &start, NULL, book_layout_breaks(&layout));
    charactron_present(ctx);
    EXPECT_EQ(screen_difference(shown, screen_pixels()), "");
    start = designed[5];
    layout_page(ctx, &span, &start, NULL);
    charactron_present(ctx);
    EXPECT_NE(screen_difference(shown, screen_pixels()), "");
}

/* r goes to the page saved in the layout saved with it; a place saved
 * without a choice keeps the layout shown. The choice is saved with the
 * place only once it is the book's own. */
TEST_F(BookReflow, RBringsBackTheLayoutSavedWithThePlace) {
    ASSERT_EQ(book_layout_choose(&layout, ctx, 1, NULL, NULL), 0);
    const Sint32 *reflowed = book_layout_pages(&layout);
    ASSERT_EQ(book_layout_choose(&layout, ctx, 0, NULL, NULL), 0);
    ShownBook reader;
    book_begin_on(&program, &reader, designed, &span, path.c_str());
    book_screen_lay_out(&reader, &layout);
    EXPECT_EQ(book_screen_reflow_choice(&reader), PLACE_REFLOW_UNSET);

    place_store(path.c_str(), reflowed[7] + 3, 1);
    press(&reader, 'r');
    EXPECT_EQ(layout.reflow, 1);
    EXPECT_EQ(reader.view.page, 7);
    EXPECT_EQ(reader.view.count, reflowed[0]);
    EXPECT_EQ(book_screen_reflow_choice(&reader), 1);

    place_store(path.c_str(), designed[4], 0);
    press(&reader, 'r');
    EXPECT_EQ(layout.reflow, 0);
    EXPECT_EQ(reader.view.page, 4);

    place_store(path.c_str(), reflowed[3], PLACE_REFLOW_UNSET);
    press(&reader, 'r');
    EXPECT_EQ(layout.reflow, 0) << "no choice saved: the layout stays";
    EXPECT_EQ(reader.view.page, page_holding(designed, reflowed[3]));
}

} // namespace
