#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/reading/pagination_progress.h"
#include "book/book_open.h"
#include "app_support.h"
#include "app_window.h"

namespace {

class Progress : public AppWindow {};

TEST_F(Progress, CaptionSaysHowFar) {
    PaginationProgress progress;
    progress_begin(&progress, "war.txt", NULL);
    EXPECT_EQ(progress_poll(&progress, 250, 1000), 0);
    EXPECT_EQ(window_title(), "war.txt [paginating 25%]");
    EXPECT_EQ(icon_title(), "Lectov");
    /* A later poll renews the caption once its time has come. */
    progress.captioned -= 1000;
    EXPECT_EQ(progress_poll(&progress, 0x3FFFFFFF, 0x40000000), 0);
    EXPECT_EQ(window_title(), "war.txt [paginating 99%]");
}

/* Events queued before pagination began are the viewer's; a leaving event
 * after them abandons it, taking itself and what came before it. */
TEST_F(Progress, LeavingEventsAbandonIt) {
    const struct {
        const char *name;
        Uint8 type;
        SDLKey key;
        int abandons;
    } cases[] = {
        {"escape", SDL_KEYDOWN, SDLK_ESCAPE, 1},
        {"quit", SDL_QUIT, SDLK_UNKNOWN, 1},
        {"another key", SDL_KEYDOWN, SDLK_PAGEDOWN, 0},
        {"a release of escape", SDL_KEYUP, SDLK_ESCAPE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event drain;
        while (SDL_PollEvent(&drain))
            ;
        push_event(SDL_QUIT); /* before pagination: left alone */
        PaginationProgress progress;
        progress_begin(&progress, "war.txt", NULL);
        push_key(SDLK_SPACE);
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = c.type;
        event.key.keysym.sym = c.key;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
        push_key(SDLK_END);
        EXPECT_EQ(progress_poll(&progress, 10, 100), c.abandons);
        EXPECT_EQ(progress.abandoned, c.abandons);
        EXPECT_EQ(queued_events(), c.abandons ? 1 : 4);
        if (c.abandons) {
            SDL_Event left;
            ASSERT_EQ(SDL_PollEvent(&left), 1);
            EXPECT_EQ(left.key.keysym.sym, SDLK_END);
        }
    }
}

/* The program's own bindings decide: the book's leave and quit, from a key
 * bound in the file, a gamepad's Select or Ctrl+Q; other inputs wait. */
TEST_F(Progress, TheBooksBindingsLeaveIt) {
    ASSERT_EQ(
        bindings_set(&program.settings.bindings, {SCREEN_BOOK, INPUT_KEY, 'x', 0, ACTION_LEAVE}),
        0);
    const struct {
        const char *name;
        SDLMod held;
        int abandons, quit;
    } cases[] = {
        {"a key bound to leave", KMOD_NONE, 1, 0},
        {"select", KMOD_NONE, 1, 0},
        {"ctrl q", KMOD_LCTRL, 1, 1},
        {"start", KMOD_NONE, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        SDL_Event drain;
        while (SDL_PollEvent(&drain))
            ;
        PaginationProgress progress;
        progress_begin(&progress, "war.txt", &program);
        SDL_Event event;
        memset(&event, 0, sizeof event);
        if (i == 0 || i == 2) {
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = i == 0 ? SDLK_x : SDLK_q;
        } else {
            event.type = SDL_JOYBUTTONDOWN;
            event.jbutton.button = i == 1 ? 6 : 7;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 0);
        SDL_SetModState(c.held);
        EXPECT_EQ(progress_poll(&progress, 10, 100), c.abandons);
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(progress.quit, c.quit);
        EXPECT_EQ(queued_events(), c.abandons ? 0 : 1);
    }
}

/* A pagination for a new grid is abandoned too by the next change of the
 * window, queued before it began or since, which stays queued for the
 * loop; another pagination leaves those to the viewer. */
TEST_F(Progress, AChangeOfTheWindowAbandonsAPaginationForANewGrid) {
    const struct {
        const char *name;
        int resize, before;
        SDLKey key;
        Uint16 unicode;
    } cases[] = {
        {"a resize", 1, 0, SDLK_UNKNOWN, 0},   {"a resize queued before", 1, 1, SDLK_UNKNOWN, 0},
        {"ctrl plus", 0, 0, SDLK_EQUALS, '+'}, {"ctrl minus", 0, 1, SDLK_MINUS, '-'},
        {"ctrl 0", 0, 0, SDLK_0, '0'},
    };
    for (const auto &c : cases) {
        for (int changes : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (changes ? "" : ", another pagination"));
            SDL_Event drain;
            while (SDL_PollEvent(&drain))
                ;
            SDL_Event event;
            memset(&event, 0, sizeof event);
            if (c.resize) {
                event.type = SDL_VIDEORESIZE;
                event.resize.w = 500;
                event.resize.h = 400;
            } else {
                event.type = SDL_KEYDOWN;
                event.key.keysym.sym = c.key;
                event.key.keysym.unicode = c.unicode;
            }
            PaginationProgress progress;
            if (c.before)
                ASSERT_EQ(SDL_PushEvent(&event), 0);
            progress_begin(&progress, "war.txt", &program);
            progress.changes = changes;
            if (!c.before)
                ASSERT_EQ(SDL_PushEvent(&event), 0);
            SDL_SetModState(c.resize ? KMOD_NONE : KMOD_LCTRL);
            EXPECT_EQ(progress_poll(&progress, 10, 100), changes);
            SDL_SetModState(KMOD_NONE);
            EXPECT_EQ(progress.changed, changes);
            EXPECT_EQ(progress.quit, 0);
            EXPECT_EQ(queued_events(), 1);
        }
    }
}

/* Through pagination: a book of many pages, abandoned by an Escape that
 * arrives after it began, gives no table. */
TEST_F(Progress, AbandonedPaginationGivesNoTable) {
    std::string text;
    for (int i = 0; i < 40000; i++)
        text += "Page " + std::to_string(i) + " of a long book.\f";
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    PaginationProgress progress;

    progress_begin(&progress, "long.txt", NULL);
    Sint32 *pages = paginate_polled(ctx, &span, progress_poll, &progress);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages[0], 40000);
    EXPECT_EQ(progress.abandoned, 0);
    free(pages);
    EXPECT_EQ(window_title().rfind("long.txt [paginating ", 0), 0u) << window_title();

    progress_begin(&progress, "long.txt", NULL);
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(paginate_polled(ctx, &span, progress_poll, &progress), nullptr);
    EXPECT_EQ(progress.abandoned, 1);
    EXPECT_EQ(queued_events(), 0);
}

/* Through the opening of a book in another encoding: the caption names the
 * conversion while it runs, then pagination; Escape during the conversion
 * abandons the book there, without a word. */
struct Captions {
    PaginationProgress progress;
    std::vector<std::string> seen;
    int escape_when_converting;
};

int caption_poll(void *arg, Sint32 offset, Sint32 length) {
    Captions *captions = (Captions *)arg;
    if (captions->escape_when_converting && strcmp(book_open_stage(), "converting") == 0) {
        captions->escape_when_converting = 0;
        push_key(SDLK_ESCAPE);
    }
    /* As if the time for the caption and the events had come at every poll. */
    captions->progress.captioned -= 1000;
    captions->progress.pumped -= 1000;
    int result = progress_poll(&captions->progress, offset, length);
    std::string title = window_title();
    if (captions->seen.empty() || captions->seen.back().substr(0, 16) != title.substr(0, 16))
        captions->seen.push_back(title);
    return result;
}

TEST_F(Progress, ConvertingIsShownAndCanBeLeft) {
    std::string text;
    /* "Hello, world." in GBK, over and over. */
    while (text.size() < (2u << 20))
        text += "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xA1\xA3 ";
    TempDir dir;
    std::string path = dir.file("gbk.txt", text);
    for (int escape : {0, 1}) {
        SCOPED_TRACE(escape ? "escape" : "to the end");
        SDL_Event drain;
        while (SDL_PollEvent(&drain))
            ;
        Captions captions;
        captions.escape_when_converting = escape;
        progress_begin(&captions.progress, "gbk.txt", NULL);
        Book book;
        ::testing::internal::CaptureStderr();
        int result = book_open(&book, ctx, path.c_str(), caption_poll, &captions);
        std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_GE(captions.seen.size(), 2u);
        EXPECT_EQ(captions.seen[0], "gbk.txt [paginating 0%]");
        EXPECT_EQ(captions.seen[1].rfind("gbk.txt [converting ", 0), 0u) << captions.seen[1];
        if (escape) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(errors, "");
            EXPECT_EQ(captions.seen.size(), 2u);
        } else {
            ASSERT_EQ(result, 0) << errors;
            EXPECT_EQ(captions.seen.back().rfind("gbk.txt [paginating ", 0), 0u);
            book_close(&book);
        }
    }
}

} // namespace
