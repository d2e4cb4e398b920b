/* The loop over the stack of screens with screens of the test's own, each
 * writing what is asked of it into one log: the input goes to the top
 * alone, a screen that is done goes with those over it, each uncovered one
 * told, quitting leaves all, full screen resizes every screen, a screen
 * whose book is gone goes before the next frame, and the loop asks for the
 * next screen when the stack is empty. */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/screens/screen_loop.h"
#include "app_support.h"
#include "app_window.h"

namespace {

struct TestScreen {
    Screen screen;
    const char *name;
    std::string *log;
    int gone;       /* what its gone call answers */
    int done_shown; /* done once it has been shown */
};

void note(Screen *screen, const std::string &what) {
    TestScreen *test = (TestScreen *)screen;
    *test->log += what + " " + test->name + "\n";
}

void test_show(Screen *screen, Program *) {
    note(screen, "show");
    if (((TestScreen *)screen)->done_shown)
        screen->done = 1;
}

/* Closing the window leaves it, as it leaves a book. */
void test_act(Screen *screen, Program *, int action, const Input *) {
    note(screen, "act " + std::string(action_info(action)->name));
    if (action == ACTION_LEAVE)
        screen->done = 1;
}

void test_resize(Screen *screen, Program *) {
    note(screen, "resize");
}

void test_leave(Screen *screen, Program *) {
    note(screen, "leave");
}

int test_gone(Screen *screen, Program *) {
    return ((TestScreen *)screen)->gone;
}

void test_back(Screen *screen, Program *) {
    note(screen, "back");
}

const ScreenCalls TEST_CALLS = {test_show, test_act,  test_resize, test_leave,
                                NULL,      test_gone, test_back};

class ScreenLoop : public AppWindow {
  protected:
    std::string log;
    TestScreen screens[3];
    const char *names[3] = {"a", "b", "c"};

    /* a under b under c, as many as asked; a's rows the library's, the
     * others the book's. */
    void push(int count) {
        for (int i = 0; i < count; i++) {
            TestScreen *test = &screens[i];
            screen_begin(&test->screen, &TEST_CALLS, i == 0 ? SCREEN_LIBRARY : SCREEN_BOOK);
            test->name = names[i];
            test->log = &log;
            test->gone = 0;
            test->done_shown = 0;
            ASSERT_EQ(screens_push(&program.screens, &test->screen), 0);
        }
    }

    void key(SDLKey sym, SDLMod held = KMOD_NONE) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        SDL_SetModState(held);
        screens_event(&program, &event);
        SDL_SetModState(KMOD_NONE);
    }
};

TEST_F(ScreenLoop, TheInputGoesToTheTopInItsRows) {
    push(2);
    key(SDLK_PAGEDOWN);
    EXPECT_EQ(log, "act next-page b\n");
    log.clear();
    screens[1].screen.done = 1;
    screens_settle(&program);
    EXPECT_EQ(log, "leave b\nback a\n");
    EXPECT_EQ(screens[0].screen.redraw, 1) << "shown again";
    log.clear();
    key(SDLK_PAGEDOWN);
    EXPECT_EQ(log, "act screen-on a\n") << "the library's rows now";
}

TEST_F(ScreenLoop, ADoneScreenGoesWithThoseOverIt) {
    push(3);
    screens[1].screen.done = 1;
    screens_settle(&program);
    EXPECT_EQ(log, "leave c\nback b\nleave b\nback a\n");
    EXPECT_EQ(program.screens.count, 1);
}

TEST_F(ScreenLoop, QuittingLeavesEveryScreen) {
    push(2);
    key(SDLK_q, KMOD_LCTRL);
    EXPECT_EQ(log, "act quit b\nleave b\nback a\nleave a\n");
    EXPECT_EQ(program.screens.count, 0);
    EXPECT_EQ(program.quit, 1);
}

TEST_F(ScreenLoop, FullScreenResizesEveryScreen) {
    push(2);
    program.window.screen_w = 800;
    program.window.screen_h = 600;
    key(SDLK_F11);
    EXPECT_EQ(log, "act fullscreen b\nresize a\nresize b\n");
    EXPECT_EQ(program.window.fullscreen, 1);
    EXPECT_EQ(screens[0].screen.redraw, 1);
    key(SDLK_F11);
    EXPECT_EQ(program.window.fullscreen, 0);
}

/* The feed gives a and then b, each left once it is shown; a gone screen
 * leaves with those over it before any frame. */
struct Feed {
    TestScreen *screens;
    std::string *log;
    int asked;
};

TEST_F(ScreenLoop, TheNextScreenWhenTheStackIsEmpty) {
    Feed feed = {screens, &log, 0};
    auto next = [](Program *program, void *arg) {
        Feed *feed = (Feed *)arg;
        *feed->log += "asked\n";
        if (feed->asked == 2)
            return 0;
        TestScreen *test = &feed->screens[feed->asked++];
        screen_begin(&test->screen, &TEST_CALLS, SCREEN_BOOK);
        test->name = feed->asked == 1 ? "a" : "b";
        test->log = feed->log;
        test->gone = 0;
        test->done_shown = 1;
        return screens_push(&program->screens, &test->screen) == 0 ? 1 : 0;
    };
    screens_run(&program, next, &feed);
    EXPECT_EQ(log, "asked\nshow a\nleave a\nasked\nshow b\nleave b\nasked\n");

    log.clear();
    push(2);
    screens[0].gone = 1;
    push_event(SDL_QUIT); /* for a loop that would show b */
    screens_run(&program, NULL, NULL);
    EXPECT_EQ(log, "leave b\nback a\nleave a\n") << "nothing shown";
    EXPECT_EQ(queued_events(), 1);
}

} // namespace
