/* Chapters, contents and marks: moving by chapters on a page table of the
 * test's own (several headings on one page, pages before the first), the
 * marks of a book's pages, the contents' rows, and a book read through the
 * program's loop with ], [, c, m and the notice of a place elsewhere. */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/library/contents_screen.h"
#include "app/places/saved_places.h"
#include "app/reading/book_flow.h"
#include "app/reading/chapter_moves.h"
#include "app/reading/page_marks.h"
#include "app_support.h"
#include "app_window.h"
#include "tests/support/system_test.h"

namespace {

/* Five pages of 100 bytes; headings on pages 2, 3 (two of them) and 5. */
const Sint32 PAGES[] = {5, 0, 100, 200, 300, 400};
const Sint32 LENGTH = 500;
Chapter HEADINGS[] = {{150, 9, 1}, {210, 9, 1}, {260, 9, 1}, {420, 9, 1}};
const Chapters CHAPTERS = {HEADINGS, 4, 0};

TEST(ChapterMoves, ByThePagesTheHeadingsAreOn) {
    struct {
        Sint32 page, chapter, next, previous;
        int percent;
    } cases[] = {
        {1, -1, 2, 1, 20}, /* before the first heading */
        {2, 0, 3, 1, 40},  /* its first page: back to the start of the book */
        {3, 2, 5, 2, 60},  /* two start here: the later is the one read */
        {4, 2, 5, 3, 80},  /* inside it: back to its first page */
        {5, 3, 5, 3, 100}, /* the last: ] stays */
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        EXPECT_EQ(chapter_of_page(&CHAPTERS, PAGES, c.page, LENGTH), c.chapter);
        EXPECT_EQ(chapter_next_page(&CHAPTERS, PAGES, c.page, LENGTH), c.next);
        EXPECT_EQ(chapter_previous_page(&CHAPTERS, PAGES, c.page, LENGTH), c.previous);
        EXPECT_EQ(page_percent(PAGES, c.page, LENGTH), c.percent);
    }
    /* ] from page 1 stops once on each page a chapter starts on. */
    std::vector<Sint32> visited;
    for (Sint32 page = 1, next; (next = chapter_next_page(&CHAPTERS, PAGES, page, LENGTH)) != page;
         page = next)
        visited.push_back(next);
    EXPECT_EQ(visited, (std::vector<Sint32>{2, 3, 5}));

    /* A heading at the very start is page 1's chapter; a book without
     * headings (or a text in memory) does not move. */
    Chapter at_start[] = {{0, 9, 1}, {250, 9, 1}};
    const Chapters from_start = {at_start, 2, 0};
    EXPECT_EQ(chapter_of_page(&from_start, PAGES, 1, LENGTH), 0);
    EXPECT_EQ(chapter_next_page(&from_start, PAGES, 1, LENGTH), 3);
    EXPECT_EQ(chapter_previous_page(&from_start, PAGES, 3, LENGTH), 1);
    const Chapters none = {NULL, 0, 0};
    for (const Chapters *chapters : {&none, (const Chapters *)NULL}) {
        EXPECT_EQ(chapter_of_page(chapters, PAGES, 3, LENGTH), -1);
        EXPECT_EQ(chapter_next_page(chapters, PAGES, 3, LENGTH), 3);
        EXPECT_EQ(chapter_previous_page(chapters, PAGES, 3, LENGTH), 3);
    }
}

std::vector<Sint32> marks_of(const PlaceMarks &marks) {
    return std::vector<Sint32>(marks.at, marks.at + marks.count);
}

TEST(PageMarks, APageIsMarkedOrItsMarksTakenAway) {
    PlaceMarks marks;
    const Sint32 saved[] = {300, -1, 120, 500, 120, 499};
    marks_begin(&marks, saved, 6, LENGTH);
    EXPECT_EQ(marks_of(marks), (std::vector<Sint32>{120, 300, 499})) << "in order, in the text";
    EXPECT_EQ(marks_within(&marks, 100, 200), 1);
    EXPECT_EQ(marks_within(&marks, 200, 300), 0);
    EXPECT_EQ(marks_toggle(&marks, 200, 300), MARKS_MADE);
    EXPECT_EQ(marks_of(marks), (std::vector<Sint32>{120, 200, 300, 499}));
    /* Another layout's page may hold several: all of them go. */
    EXPECT_EQ(marks_toggle(&marks, 100, 301), MARKS_TAKEN);
    EXPECT_EQ(marks_of(marks), (std::vector<Sint32>{499}));
    for (Sint32 start = 0; marks.count < PLACE_MARKS_MAX; start++)
        ASSERT_EQ(marks_toggle(&marks, start, start + 1), MARKS_MADE);
    EXPECT_EQ(marks_toggle(&marks, 450, 460), MARKS_FULL);
    EXPECT_EQ(marks.count, PLACE_MARKS_MAX);
    EXPECT_EQ(marks_toggle(&marks, 499, 500), MARKS_TAKEN) << "a full book still lets one go";
}

/* A book of parts and chapters, each with text after it. */
std::string parted_book() {
    std::string text = "A Book\n\nPART ONE\n\n";
    const char *const chapters[] = {"CHAPTER I", "CHAPTER II", "PART TWO", "CHAPTER III"};
    for (const char *title : chapters) {
        text += std::string(title) + "\n\n";
        for (int i = 0; i < 8 && strncmp(title, "PART", 4) != 0; i++)
            text += "It was a time of words, and of words after them.\n";
        text += "\n";
    }
    return text;
}

/* The rows as drawn, indent and all, to their first 24 characters. */
std::vector<std::string> rows_of(const Contents &contents) {
    std::vector<std::string> rows;
    for (Sint32 i = 0; i < contents.list.count; i++)
        rows.push_back((std::string(contents.rows[i].indent, ' ') + library_name(&contents.list, i))
                           .substr(0, 24));
    return rows;
}

TEST(ContentsRows, ChaptersByLevelWithTheMarksWhereTheyFall) {
    std::string text = parted_book();
    SDL_MemSpan span = {};
    span.data = (Uint8 *)&text[0];
    span.length = (Sint32)text.size();
    Chapters chapters;
    ASSERT_EQ(chapters_find(&span, NULL, &chapters), 0);
    /* Two pages: the second from CHAPTER II on. */
    Sint32 second = (Sint32)text.find("CHAPTER II\n");
    const Sint32 pages[] = {2, 0, second};
    Sint32 in_one = (Sint32)text.find("It was");
    PlaceMarks marks = {{0, in_one, second}, 3};
    Contents contents;
    ASSERT_EQ(contents_build(&contents, &chapters, &span, pages, &marks, 2), 0);
    EXPECT_EQ(rows_of(contents), (std::vector<std::string>{
                                     "* page 1: A Book PART ON",
                                     "PART ONE",
                                     "  CHAPTER I",
                                     "    * page 1: It was a t",
                                     "  CHAPTER II",
                                     "    * page 2: CHAPTER II",
                                     "PART TWO",
                                     "  CHAPTER III",
                                 }))
        << "a mark at a heading after it";
    EXPECT_EQ(contents.being_read, 7) << "CHAPTER III: the last heading on page 2";
    for (Sint32 i = 0; i < contents.list.count; i++)
        EXPECT_EQ(contents.rows[i].mark, rows_of(contents)[i].find('*') != std::string::npos);
    EXPECT_STREQ(library_name(&contents.list, 3), "* page 1: It was a time of words, and");
    char caption[256];
    contents.list.selected = 2;
    contents_caption(&contents, caption, sizeof caption);
    EXPECT_STREQ(caption, "Contents: CHAPTER I [3/8]");
    contents_free(&contents);

    /* Without headings or marks, an empty list. */
    ASSERT_EQ(contents_build(&contents, NULL, &span, pages, NULL, 1), 0);
    contents_caption(&contents, caption, sizeof caption);
    EXPECT_STREQ(caption, "Contents: [0/0]");
    contents_free(&contents);
    chapters_free(&chapters);
}

/* A mark's words: its page's start, white space folded, as many whole
 * words as its bound holds; a first word longer than that cut where a
 * character starts. */
TEST(ContentsRows, AMarkIsNamedByItsPageAndItsWords) {
    std::string cjk;
    for (int i = 0; i < 20; i++)
        cjk += "\xE7\xAC\xAC"; /* three bytes a character, no spaces */
    struct {
        std::string text, name;
    } cases[] = {
        {"\n\n  It was\tthe\r\nbest  \n", "* page 7: It was the best"},
        {"   \n\t", "* page 7:"},
        {"It was the best of times, it was the worst", "* page 7: It was the best of times, it"},
        {"It was the best of times, itx was", "* page 7: It was the best of times,"},
        {std::string(200, 'x'), "* page 7: " + std::string(28, 'x')},
        {cjk + " next", "* page 7: " + cjk.substr(0, 27)},
        {std::string(2000, ' ') + "far", "* page 7:"},
    };
    for (const auto &c : cases) {
        SDL_MemSpan span = {};
        span.data = (Uint8 *)&c.text[0];
        span.length = (Sint32)c.text.size();
        char name[256];
        contents_mark_name(&span, 0, 7, name, sizeof name);
        EXPECT_EQ(name, c.name) << c.text.substr(0, 20);
    }
}

SDL_Event typed(SDLKey sym, Uint16 unicode = 0) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    return event;
}

/* Six chapters of some pages each, after a title. */
std::string chapter_book() {
    std::string text = "A Made-Up Book\n\n";
    const char *const numerals[] = {"I", "II", "III", "IV", "V", "VI"};
    for (int i = 0; i < 6; i++) {
        text += std::string("CHAPTER ") + numerals[i] + "\n\n";
        for (int line = 0; line < 30 + 7 * i; line++)
            text += "Words of chapter " + std::string(numerals[i]) + ", line " +
                    std::to_string(line) + ".\n";
        text += "\n";
    }
    return text;
}

/* A book read through the program's loop, its screen opened as the
 * program opens it, an event at a time. */
class ChaptersLoop : public AppWindow {
  protected:
    TempDir dir, state;
    std::string path;
    Screen *screen = nullptr;

    void SetUp() override {
        AppWindow::SetUp();
        if (HasFatalFailure())
            return;
        set_environment(SYSTEM_STATE_HOME, state.path.c_str());
        program.contents = contents_screen_open;
        program.window.line.enabled = 1; /* -status on: the status line's words kept */
        path = dir.file("book.txt", chapter_book());
    }
    void TearDown() override {
        set_environment(SYSTEM_STATE_HOME, nullptr);
        AppWindow::TearDown();
    }
    BookScreen *open(int resume) {
        int outcome;
        ::testing::internal::CaptureStderr();
        screen = book_flow_open(&program, path.c_str(), resume, &outcome);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, VISIT_SHOWN);
        if (!screen)
            return nullptr;
        EXPECT_EQ(screens_open(&program, screen), 0);
        screens_show(&program);
        return (BookScreen *)screen;
    }
    void key(SDLKey sym, Uint16 unicode = 0) {
        SDL_Event event = typed(sym, unicode);
        screens_event(&program, &event);
        if (screens_top(&program.screens))
            screens_show(&program);
    }
    Sint32 page_of(const BookScreen *book, Sint32 chapter) {
        return chapters_page(book->chapters, chapter, book_screen_pages(book));
    }
    std::string status() {
        return program.window.line.caption;
    }
    /* The notice the frame shown carries. */
    std::string notice() {
        return program.window.line.notice_drawn ? program.window.line.notice : "";
    }
};

/* ] three times from page 1 reaches the fourth chapter's page, c shows the
 * contents with it selected, Enter goes to the one selected, [ goes back a
 * chapter; every move is the reader's, and the status line says where. */
TEST_F(ChaptersLoop, ChaptersOneByOneAndTheContents) {
    BookScreen *book = open(0);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->chapters->count, 6);
    std::string count = std::to_string(book->view.count);
    EXPECT_EQ(page_of(book, 0), 1) << "the fixture's first chapter starts on page 1";
    for (int i = 1; i <= 3; i++) {
        key(SDLK_RIGHTBRACKET, ']');
        EXPECT_EQ(book->view.page, page_of(book, i));
    }
    EXPECT_EQ(window_title(), "book.txt [" + std::to_string(page_of(book, 3)) + "/" + count + "]");
    EXPECT_EQ(status().substr(status().size() - 11), " CHAPTER IV");
    EXPECT_EQ(book->keeper.moved, 1);

    key(SDLK_c, 'c');
    Screen *top = screens_top(&program.screens);
    ASSERT_NE(top, screen);
    EXPECT_EQ(top->rows, SCREEN_CONTENTS);
    EXPECT_EQ(window_title(), "Contents: CHAPTER IV [4/6]");
    key(SDLK_DOWN);
    EXPECT_EQ(window_title(), "Contents: CHAPTER V [5/6]");
    key(SDLK_RETURN, '\r');
    EXPECT_EQ(screens_top(&program.screens), screen);
    EXPECT_EQ(book->view.page, page_of(book, 4));
    key(SDLK_LEFTBRACKET, '[');
    EXPECT_EQ(book->view.page, page_of(book, 3));
    key(SDLK_RIGHT);
    key(SDLK_LEFTBRACKET, '[');
    EXPECT_EQ(book->view.page, page_of(book, 3)) << "inside a chapter: to its first page";

    /* Typing selects as in the library; Escape goes back to the page. */
    key(SDLK_c, 'c');
    key(SDLK_c, 'C');
    EXPECT_EQ(window_title(), "Contents: CHAPTER V [5/6]");
    key(SDLK_ESCAPE, 27);
    EXPECT_EQ(screens_top(&program.screens), screen);
    EXPECT_EQ(book->view.page, page_of(book, 3));
}

/* m marks the page shown and says so; the contents list the mark among the
 * chapters, where Enter on it goes; leaving saves it, and the book opened
 * again has it. */
TEST_F(ChaptersLoop, AMarkIsListedAndSaved) {
    BookScreen *book = open(0);
    ASSERT_NE(book, nullptr);
    Sint32 page = page_of(book, 1) + 1;
    book->view.page = page;
    key(SDLK_m, 'm');
    EXPECT_EQ(notice(), "page " + std::to_string(page) + " marked");
    EXPECT_EQ(book->keeper.marks.count, 1);
    key(SDLK_HOME);
    EXPECT_EQ(notice(), "") << "the next key ends the notice";
    key(SDLK_c, 'c');
    EXPECT_EQ(window_title(), "Contents: CHAPTER I [1/7]");
    key(SDLK_ASTERISK, '*');
    std::string mark = "Contents: * page " + std::to_string(page) + ": Words of chapter II";
    EXPECT_EQ(window_title().substr(0, mark.size()), mark);
    EXPECT_EQ(window_title().substr(window_title().size() - 6), " [3/7]");
    key(SDLK_RETURN, '\r');
    EXPECT_EQ(book->view.page, page);
    key(SDLK_ESCAPE, 27);
    EXPECT_EQ(screens_top(&program.screens), nullptr);

    book = open(0);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->keeper.marks.count, 1);
    EXPECT_EQ(book->keeper.marks.at[0], book_screen_pages(book)[page]);
    book->view.page = page;
    key(SDLK_m, 'm');
    EXPECT_EQ(book->keeper.marks.count, 0) << "its mark taken off";
    key(SDLK_ESCAPE, 27);
    book = open(0);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->keeper.marks.count, 0);
}

/* A mark is an offset: reflowed, the book shows it on the page that holds
 * it, where m takes it off; the contents, read again when the grid changes,
 * name a mark by its page in the layout shown and keep the row selected. */
TEST_F(ChaptersLoop, AMarkHoldsInAnotherLayout) {
    std::string wrapped;
    for (int i = 0; i < 4; i++)
        wrapped += "CHAPTER " + std::to_string(i + 1) + "\n\n" + hard_wrapped_book(8) + "\n";
    path = dir.file("wrapped.txt", wrapped);
    BookScreen *book = open(0);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->chapters->count, 4);
    book->view.page = page_of(book, 2) + 1;
    key(SDLK_m, 'm');
    ASSERT_EQ(book->keeper.marks.count, 1);
    Sint32 mark = book->keeper.marks.at[0];
    Sint32 designed = book->view.count;
    key(SDLK_w, 'w');
    ASSERT_NE(book->view.count, designed) << "reflowed";
    const Sint32 *pages = book_screen_pages(book);
    Sint32 page = book->view.page;
    EXPECT_EQ(page, page_of_offset(pages, mark));
    EXPECT_EQ(
        marks_within(&book->keeper.marks, pages[page], page_end(pages, page, book->span->length)),
        1);

    key(SDLK_c, 'c');
    std::string name = "Contents: * page " + std::to_string(page) + ":";
    key(SDLK_ASTERISK, '*');
    EXPECT_EQ(window_title().substr(0, name.size()), name);
    EXPECT_EQ(window_title().substr(window_title().size() - 6), " [4/5]");
    Screen *top = screens_top(&program.screens);
    top->calls->resize(top, &program);
    screens_show(&program);
    EXPECT_EQ(window_title().substr(window_title().size() - 6), " [4/5]") << "read again";
    key(SDLK_ESCAPE, 27);
    key(SDLK_m, 'm');
    EXPECT_EQ(book->keeper.marks.count, 0) << "the reflowed page holds it";
}

/* A book opened at page 1 with a place elsewhere says where r goes, over
 * the page in every setting of -status, until the next key; opened to
 * resume, it opens there and says nothing. */
TEST_F(ChaptersLoop, APlaceElsewhereIsToldOrResumed) {
    BookScreen *book = open(0);
    ASSERT_NE(book, nullptr);
    key(SDLK_END);
    Sint32 last = book->view.count;
    key(SDLK_ESCAPE, 27);

    for (int enabled : {0, 1}) {
        program.window.line.enabled = enabled; /* 0: as where a title bar shows the caption */
        book = open(0);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->view.page, 1);
        EXPECT_EQ(notice(), "r: back to page " + std::to_string(last));
        EXPECT_EQ(window_title(), "book.txt [1/" + std::to_string(last) + "]");
        Uint32 now = SDL_GetTicks();
        EXPECT_EQ(status_line_expired(&program.window.line, now + STATUS_NOTICE_MS - 100),
                  enabled &&
                      now + STATUS_NOTICE_MS - 100 - program.window.line.changed >= STATUS_LINE_MS);
        EXPECT_EQ(status_line_expired(&program.window.line, now + STATUS_NOTICE_MS + 100), 1);
        key(SDLK_r, 'r');
        EXPECT_EQ(book->view.page, last);
        EXPECT_EQ(notice(), "");
        key(SDLK_ESCAPE, 27);
    }

    book = open(1);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->view.page, last);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(book->notice[0], '\0');
    key(SDLK_ESCAPE, 27);
}

/* The status line says how far the book is read and the chapter there; the
 * saved place says the same, which the recent books show. */
TEST_F(ChaptersLoop, TheStatusLineAndTheSavedPlaceSayHowFar) {
    BookScreen *book = open(0);
    ASSERT_NE(book, nullptr);
    book->view.page = page_of(book, 2);
    key(SDLK_RIGHT);
    const Sint32 *pages = book_screen_pages(book);
    Sint32 page = book->view.page;
    int percent = (int)((Sint64)pages[page + 1] * 100 / book->span->length);
    std::string want = window_title() + " " + std::to_string(percent) + "% CHAPTER III";
    EXPECT_EQ(status(), want);
    key(SDLK_ESCAPE, 27);
    Place place;
    PlaceTold held;
    ASSERT_EQ(place_lookup_told(path.c_str(), &place, &held), 1);
    EXPECT_EQ(place.percent, percent);
    EXPECT_STREQ(place.chapter, "CHAPTER III");
    LibraryList recent;
    library_list_init(&recent);
    ASSERT_EQ(library_list_recent(&recent), 0);
    ASSERT_EQ(recent.count, 1);
    EXPECT_EQ(std::string(library_name(&recent, 0)),
              "book.txt " + std::to_string(percent) + "% CHAPTER III");
    library_list_free(&recent);
}

} // namespace
