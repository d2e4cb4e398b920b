/* The page viewer exactly as designed (designed_viewer.h), on the cases
 * the design names: the reference the program's loop is held to in
 * reader_test.cpp. */
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "app_support.h"
#include "app_window.h"
#include "designed_viewer.h"

namespace {

/* A book of pages made to measure in the window of AppWindow. */
class Viewer : public AppWindow {
  protected:
    // Owns the bytes that span points at, so changing text after make_book leaves span stale until
    // the book is made again.
    std::string text;
    // Entry 0 holds the number of pages and entry p the byte offset in text where page p starts,
    // so pages count from 1.
    std::vector<Sint32> pages;
    SDL_MemSpan span = {};
    const char *name = "";

    /* Page p holds only "Page p", so every page looks different; the table
     * is made here, not by pagination, so that it is known exactly. */
    void make_book(int count) {
        text.clear();
        // One element with the value count, not count elements. For make_book(3) the text is "Page
        // 1\fPage 2\fPage 3\f", 7 bytes a page, and the table becomes {3, 0, 7, 14}.
        pages.assign(1, count);
        for (int p = 1; p <= count; p++) {
            pages.push_back((Sint32)text.size());
            text += "Page " + std::to_string(p) + "\f";
        }
        // Taken only once text is complete, because appending can move the string's buffer.
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
    }

    // Draws the page without the viewer, to give the pixels a test compares against. The page must
    // lie between 1 and pages[0], since index 0 would pass the count as an offset. The page stays
    // on the screen afterwards, so tests call scribble() before they run the viewer.
    std::vector<Uint8> rendered(int page) {
        Sint32 start = pages[page];
        layout_page(ctx, &span, &start, NULL);
        charactron_present(ctx);
        return screen_pixels();
    }

    // Puts a screen and captions in place that no page produces, so a viewer that draws nothing or
    // sets no title can't pass on what rendered() left behind.
    void scribble() {
        SDL_FillRect(SDL_GetVideoSurface(), NULL, 0x1234);
        SDL_WM_SetCaption("untouched", "untouched");
    }
};

TEST_F(Viewer, ShowsPageOneBeforeWaiting) {
    make_book(120);
    std::vector<Uint8> first = rendered(1);
    // Comparing against page one proves something only if another page gives different pixels.
    ASSERT_NE(screen_difference(first, rendered(2)), "");
    scribble();
    name = "war.txt";
    // The viewer runs its loop inside the call, so the events it needs, including the one that
    // ends it, must be queued beforehand.
    push_key(SDLK_ESCAPE);
    designed_view_book(ctx, pages.data(), &span, name);
    EXPECT_EQ(window_title(), "war.txt [1/120]");
    EXPECT_EQ(icon_title(), "Lectov");
    EXPECT_EQ(screen_difference(screen_pixels(), first), "");
}

struct Sequence {
    const char *name;
    SDLMod held; /* the modifier state while the keys are handled */
    std::vector<SDLKey> keys;
    int page; /* the page shown last */
};

// Each sequence starts on page 1 of 120. "back keys" goes 120, 119, 118, 117; "right ctrl steps
// ten" goes 11, 21, 11; "ctrl back clamps" goes 11, 1 and then stays on 1.
const Sequence SEQUENCES[] = {
    {"page down", KMOD_NONE, {SDLK_PAGEDOWN}, 2},
    {"space and right", KMOD_NONE, {SDLK_SPACE, SDLK_RIGHT}, 3},
    {"back keys", KMOD_NONE, {SDLK_END, SDLK_BACKSPACE, SDLK_LEFT, SDLK_PAGEUP}, 117},
    {"back on page one", KMOD_NONE, {SDLK_PAGEUP, SDLK_LEFT}, 1},
    {"forward on the last page", KMOD_NONE, {SDLK_END, SDLK_SPACE, SDLK_PAGEDOWN}, 120},
    {"other keys keep the page", KMOD_NONE, {SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_a, SDLK_F1}, 2},
    {"ctrl steps ten", KMOD_LCTRL, {SDLK_SPACE, SDLK_PAGEDOWN}, 21},
    {"right ctrl steps ten", KMOD_RCTRL, {SDLK_RIGHT, SDLK_RIGHT, SDLK_LEFT}, 11},
    {"ctrl back clamps", KMOD_LCTRL, {SDLK_PAGEDOWN, SDLK_BACKSPACE, SDLK_BACKSPACE}, 1},
    {"ctrl end, then back", (SDLMod)KMOD_CTRL, {SDLK_END, SDLK_PAGEUP}, 110},
    {"ctrl forward clamps",
     KMOD_LCTRL,
     {SDLK_END, SDLK_LEFT, SDLK_LEFT, SDLK_SPACE, SDLK_SPACE},
     120},
    {"ctrl home", KMOD_LCTRL, {SDLK_SPACE, SDLK_HOME}, 1},
    {"shift and alt are not ctrl", (SDLMod)(KMOD_SHIFT | KMOD_ALT), {SDLK_SPACE, SDLK_SPACE}, 3},
};

/* The keys' own modifier fields say the opposite of the state SDL reports,
 * which is the one that counts. */
TEST_F(Viewer, KeySequencesShowTheRightPage) {
    make_book(120);
    name = "war.txt";
    for (const Sequence &s : SEQUENCES) {
        SCOPED_TRACE(s.name);
        // Must come before scribble(), because it draws on the same screen that the viewer is then
        // checked on.
        std::vector<Uint8> expected = rendered(s.page);
        scribble();
        SDLMod recorded = (s.held & KMOD_CTRL) ? KMOD_NONE : KMOD_LCTRL;
        for (SDLKey key : s.keys)
            push_key(key, recorded);
        push_key(SDLK_ESCAPE, recorded);
        // The modifier state is global to SDL and is read while the viewer handles the keys, so it
        // is set for the whole call and cleared right after, or it would carry over into the next
        // sequence.
        SDL_SetModState(s.held);
        designed_view_book(ctx, pages.data(), &span, name);
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(window_title(), "war.txt [" + std::to_string(s.page) + "/120]");
        EXPECT_EQ(screen_difference(screen_pixels(), expected), "");
        // Events left over here would be taken as input by the next sequence.
        EXPECT_EQ(queued_events(), 0);
    }
}

TEST_F(Viewer, EachCallStartsAtPageOne) {
    make_book(30);
    name = "a.txt";
    push_key(SDLK_END);
    push_key(SDLK_ESCAPE);
    designed_view_book(ctx, pages.data(), &span, name);
    EXPECT_EQ(window_title(), "a.txt [30/30]");
    // With only Escape queued, a page remembered from the first call would show as 30 here.
    push_key(SDLK_ESCAPE);
    designed_view_book(ctx, pages.data(), &span, name);
    EXPECT_EQ(window_title(), "a.txt [1/30]");
}

TEST_F(Viewer, OnePageBookStaysOnPageOne) {
    make_book(1);
    std::vector<Uint8> only = rendered(1);
    name = "one.txt";
    // With a single page both limits are 1, so steps of one and of ten, forward and back, must all
    // end on page 1.
    for (SDLMod held : {KMOD_NONE, KMOD_LCTRL}) {
        scribble();
        for (SDLKey key : {SDLK_SPACE, SDLK_RIGHT, SDLK_PAGEDOWN, SDLK_BACKSPACE, SDLK_LEFT,
                           SDLK_PAGEUP, SDLK_HOME, SDLK_END})
            push_key(key);
        push_key(SDLK_ESCAPE);
        SDL_SetModState(held);
        designed_view_book(ctx, pages.data(), &span, name);
        EXPECT_EQ(window_title(), "one.txt [1/1]");
        EXPECT_EQ(screen_difference(screen_pixels(), only), "");
    }
}

/* Escape and a quit event both return at once, leaving later events queued
 * for the next book. */
TEST_F(Viewer, EscapeAndQuitLeaveAtOnce) {
    make_book(120);
    name = "war.txt";
    push_key(SDLK_PAGEDOWN);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_PAGEDOWN);
    push_event(SDL_QUIT);
    designed_view_book(ctx, pages.data(), &span, name);
    EXPECT_EQ(window_title(), "war.txt [2/120]");
    // The second page down and the quit remain, as Escape ended the call before they were read.
    EXPECT_EQ(queued_events(), 2);

    push_key(SDLK_END);
    // Starts again on page 1, takes the leftover page down to page 2, then leaves on the quit, so
    // only End is still queued.
    designed_view_book(ctx, pages.data(), &span, name);
    EXPECT_EQ(window_title(), "war.txt [2/120]");
    EXPECT_EQ(queued_events(), 1);
    SDL_Event left;
    ASSERT_EQ(SDL_PollEvent(&left), 1);
    EXPECT_EQ(left.key.keysym.sym, SDLK_END);
}

TEST_F(Viewer, ReleasesMiceAndOtherEventsChangeNothing) {
    make_book(120);
    std::vector<Uint8> first = rendered(1);
    name = "war.txt";
    scribble();
    SDL_Event release;
    memset(&release, 0, sizeof release);
    release.type = SDL_KEYUP;
    // The release carries a paging key, so a viewer that looked at the key without the event type
    // would move to page 2.
    release.key.keysym.sym = SDLK_PAGEDOWN;
    SDL_PushEvent(&release);
    for (Uint8 type :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_ACTIVEEVENT, SDL_VIDEOEXPOSE, SDL_USEREVENT})
        push_event(type);
    push_key(SDLK_ESCAPE);
    designed_view_book(ctx, pages.data(), &span, name);
    EXPECT_EQ(window_title(), "war.txt [1/120]");
    EXPECT_EQ(screen_difference(screen_pixels(), first), "");
}

/* One step of the loop: what an event does to the page and the redraw flag. */
struct Step {
    Sint32 page, count;
    SDLKey key;
    SDLMod held;
    Sint32 after;
};

// Worked cases: 115 + 10 is cut to 120, 4 - 10 is raised to 1, and 11 - 10 lands on 1 exactly. In
// the row starting at INT_MAX - 3, adding ten would overflow a Sint32, so the limit has to hold
// without relying on that sum.
const Step STEPS[] = {
    {115, 120, SDLK_PAGEDOWN, KMOD_LCTRL, 120},
    {4, 120, SDLK_BACKSPACE, KMOD_LCTRL, 1},
    {3, 120, SDLK_SPACE, KMOD_LCTRL, 13},
    {11, 120, SDLK_LEFT, KMOD_RCTRL, 1},
    {12, 120, SDLK_PAGEUP, KMOD_RCTRL, 2},
    {110, 120, SDLK_RIGHT, KMOD_LCTRL, 120},
    {109, 120, SDLK_RIGHT, KMOD_LCTRL, 119},
    {120, 120, SDLK_SPACE, KMOD_NONE, 120},
    {1, 120, SDLK_BACKSPACE, KMOD_NONE, 1},
    {50, 120, SDLK_HOME, KMOD_LCTRL, 1},
    {50, 120, SDLK_END, KMOD_LCTRL, 120},
    {7, 120, SDLK_UP, KMOD_NONE, 7},
    {7, 120, SDLK_DOWN, KMOD_LCTRL, 7},
    {7, 120, SDLK_RETURN, KMOD_NONE, 7},
    {INT_MAX - 3, INT_MAX, SDLK_PAGEDOWN, KMOD_LCTRL, INT_MAX},
    {INT_MAX - 1, INT_MAX, SDLK_PAGEDOWN, KMOD_NONE, INT_MAX},
};

TEST(ViewEvent, KeyTable) {
    for (const Step &s : STEPS) {
        SCOPED_TRACE("key " + std::to_string(s.key) + " on page " + std::to_string(s.page) +
                     " held " + std::to_string(s.held));
        // The redraw flag starts at 0, so the 1 expected below can only come from the call.
        DesignedView view = {s.page, s.count, 0};
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = s.key;
        SDL_SetModState(s.held);
        // A result of 0 keeps the loop going; 1 ends the book.
        EXPECT_EQ(designed_view_event(&view, &event), 0);
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(view.page, s.after);
        EXPECT_EQ(view.count, s.count);
        // Set for every key in the table, even where the page stays the same, as with Up on page 7
        // or Space on page 120.
        EXPECT_EQ(view.redraw, 1);
    }
}

TEST(ViewEvent, EscapeAndQuitEndTheBook) {
    DesignedView view = {5, 120, 0};
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_EQ(designed_view_event(&view, &event), 1);
    // Leaving doesn't move the page.
    EXPECT_EQ(view.page, 5);
    event.type = SDL_QUIT;
    EXPECT_EQ(designed_view_event(&view, &event), 1);
}

TEST(ViewEvent, OtherEventsLeaveRedrawClear) {
    for (Uint8 type :
         {SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_ACTIVEEVENT,
          SDL_VIDEOEXPOSE, SDL_VIDEORESIZE, SDL_SYSWMEVENT, SDL_USEREVENT}) {
        SCOPED_TRACE("event type " + std::to_string(type));
        DesignedView view = {5, 120, 0};
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = type;
        // If one of these events were handled as a key press, the page would go from 5 to 6.
        event.key.keysym.sym = SDLK_PAGEDOWN;
        EXPECT_EQ(designed_view_event(&view, &event), 0);
        EXPECT_EQ(view.page, 5);
        EXPECT_EQ(view.redraw, 0);
    }
}

} // namespace
