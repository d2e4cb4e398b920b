#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "app/pagination_progress.h"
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

} // namespace
