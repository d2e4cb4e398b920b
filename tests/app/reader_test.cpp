#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/reader.h"
#include "app/saved_places.h"
#include "app_support.h"
#include "app_window.h"

namespace {

/* The window of AppWindow and a book of pages that
 * each hold their own number and, on some, a word to find. */
class ReaderTest : public AppWindow {
  protected:
    std::string text;
    std::vector<Sint32> pages;
    SDL_MemSpan span = {};

    void SetUp() override {
        AppWindow::SetUp();
        if (HasFatalFailure())
            return;
        book_name = "war.txt";
        pages.assign(1, 40);
        for (int p = 1; p <= 40; p++) {
            pages.push_back((Sint32)text.size());
            text += "Page " + std::to_string(p);
            if (p == 7 || p == 30)
                text += " Natasha";
            if (p == 12)
                text += " NATASHA";
            text += "\f";
        }
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
    }

    /* The program's loop over the book; the page it was left on. */
    Sint32 read_book(const char *path) {
        Reader reader;
        reader_begin(&reader, pages.data(), path);
        reader_loop(&reader, &program, pages.data(), &span);
        return reader.view.page;
    }

    std::vector<Uint8> rendered(int page) {
        Sint32 start = pages[page];
        layout_page(ctx, &span, &start, NULL);
        charactron_present(ctx);
        return screen_pixels();
    }
};

SDL_Event key_event(SDLKey sym, Uint16 unicode) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    return event;
}

SDL_Event button_event(Uint8 button, Uint16 x) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    event.button.state = SDL_PRESSED;
    event.button.x = x;
    event.button.y = 100;
    return event;
}

/* Keys as typed: a character stands for its key with its translation;
 * the names in braces for keys without one. */
std::vector<SDL_Event> typed(const std::string &keys) {
    std::vector<SDL_Event> events;
    for (size_t i = 0; i < keys.size(); i++) {
        if (keys[i] == '{') {
            size_t end = keys.find('}', i);
            std::string name = keys.substr(i + 1, end - i - 1);
            i = end;
            SDLKey sym = name == "enter"   ? SDLK_RETURN
                         : name == "esc"   ? SDLK_ESCAPE
                         : name == "bs"    ? SDLK_BACKSPACE
                         : name == "right" ? SDLK_RIGHT
                         : name == "end"   ? SDLK_END
                         : name == "f1"    ? SDLK_F1
                         : name == "kp"    ? SDLK_KP_ENTER
                                           : SDLK_UNKNOWN;
            Uint16 unicode = sym == SDLK_RETURN      ? '\r'
                             : sym == SDLK_ESCAPE    ? 27
                             : sym == SDLK_BACKSPACE ? 8
                                                     : 0;
            events.push_back(key_event(sym, unicode));
        } else if ((Uint8)keys[i] == 0xC3) { /* two bytes of UTF-8: é */
            events.push_back(key_event(SDLK_WORLD_73, 0xE9));
            i++;
        } else {
            char c = keys[i];
            SDLKey sym = (SDLKey)(c >= 'A' && c <= 'Z' ? c + 32 : c);
            events.push_back(key_event(sym, (Uint16)c));
        }
    }
    return events;
}

struct ReaderCase {
    const char *name;
    const char *keys;
    const char *caption; /* after the keys */
    int page;
    int leaves; /* the last key leaves the book */
};

const ReaderCase READER_CASES[] = {
    {"find prompt", "/nat", "Find: nat", 1, 0},
    {"backspace edits the prompt", "/nax{bs}t", "Find: nat", 1, 0},
    {"backspace takes a whole character", "/n\xC3\xA9{bs}", "Find: n", 1, 0},
    {"typed UTF-8", "/\xC3\xA9", "Find: \xC3\xA9", 1, 0},
    {"find", "/natasha{enter}", "war.txt [7/40]", 7, 0},
    {"keypad enter", "/natasha{kp}", "war.txt [7/40]", 7, 0},
    {"find again, either case", "/natasha{enter}n", "war.txt [12/40]", 12, 0},
    {"find wraps", "/natasha{enter}nnn", "war.txt [7/40]", 7, 0},
    {"from the current page on", "{end}/page 3{enter}", "war.txt [3/40]", 3, 0},
    {"not found", "{right}/tolstoy{enter}", "war.txt [2/40] not found: tolstoy", 2, 0},
    {"not found lasts one key", "/tolstoy{enter}{right}", "war.txt [2/40]", 2, 0},
    {"n repeats the missing text", "/tolstoy{enter}{right}n", "war.txt [2/40] not found: tolstoy",
     2, 0},
    {"n before any find", "n", "war.txt [1/40]", 1, 0},
    {"empty find", "/{enter}", "war.txt [1/40]", 1, 0},
    {"escape closes the prompt", "/nat{esc}", "war.txt [1/40]", 1, 0},
    {"escape leaves without a prompt", "/nat{esc}{esc}", "war.txt [1/40]", 1, 1},
    {"go to prompt", "12", "Go to page: 12", 1, 0},
    {"go to", "12{enter}", "war.txt [12/40]", 12, 0},
    {"go to takes digits only", "1x/2{enter}", "war.txt [12/40]", 12, 0},
    {"go to clamps high", "99999999999999{enter}", "war.txt [40/40]", 40, 0},
    {"go to clamps low", "000{enter}", "war.txt [1/40]", 1, 0},
    {"go to escape", "3{esc}", "war.txt [1/40]", 1, 0},
    {"go to backspace", "35{bs}{enter}", "war.txt [3/40]", 3, 0},
    {"backspace in a prompt turns no page", "{right}{right}/{bs}{bs}{esc}", "war.txt [3/40]", 3, 0},
    {"paging keys still page", "{right}{right}{end}", "war.txt [40/40]", 40, 0},
    {"help", "{right}?", "war.txt [help]", 2, 0},
    {"F1 help", "{right}{f1}", "war.txt [help]", 2, 0},
    {"any key returns from help", "{right}{f1}{right}", "war.txt [2/40]", 2, 0},
    {"escape returns from help", "{right}?{esc}", "war.txt [2/40]", 2, 0},
    {"a digit returns from help", "{f1}5", "war.txt [1/40]", 1, 0},
};

TEST_F(ReaderTest, KeySequences) {
    for (const ReaderCase &c : READER_CASES) {
        SCOPED_TRACE(c.name);
        Reader reader;
        reader_begin(&reader, pages.data(), "/nonexistent/war.txt");
        int left = 0;
        for (const SDL_Event &event : typed(c.keys)) {
            ASSERT_EQ(left, 0) << "left the book before the last key";
            left = reader_event(&reader, &program, pages.data(), &span, &event);
        }
        EXPECT_EQ(left, c.leaves);
        EXPECT_EQ(reader.view.page, c.page);
        reader_show(&reader, &program, pages.data(), &span);
        EXPECT_EQ(window_title(), c.caption);
    }
}

/* x, button, whether Ctrl is held, and the page after the press from 20. */
TEST_F(ReaderTest, PointerTurnsPages) {
    const struct {
        Uint8 button;
        Uint16 x;
        SDLMod held;
        Sint32 page;
    } cases[] = {
        {SDL_BUTTON_LEFT, 0, KMOD_NONE, 19},        {SDL_BUTTON_LEFT, 79, KMOD_NONE, 19},
        {SDL_BUTTON_LEFT, 80, KMOD_NONE, 21},       {SDL_BUTTON_LEFT, 239, KMOD_NONE, 21},
        {SDL_BUTTON_WHEELUP, 200, KMOD_NONE, 19},   {SDL_BUTTON_WHEELDOWN, 10, KMOD_NONE, 21},
        {SDL_BUTTON_LEFT, 200, KMOD_LCTRL, 30},     {SDL_BUTTON_LEFT, 10, KMOD_RCTRL, 10},
        {SDL_BUTTON_WHEELDOWN, 10, KMOD_LCTRL, 30}, {SDL_BUTTON_MIDDLE, 200, KMOD_NONE, 20},
        {SDL_BUTTON_RIGHT, 200, KMOD_NONE, 20},     {0, 200, KMOD_NONE, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button) + " at " + std::to_string(c.x));
        Reader reader;
        reader_begin(&reader, pages.data(), "/nonexistent/war.txt");
        reader.view.page = 20;
        reader.view.redraw = 0;
        SDL_SetModState(c.held);
        SDL_Event press = button_event(c.button, c.x);
        EXPECT_EQ(reader_event(&reader, &program, pages.data(), &span, &press), 0);
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(reader.view.page, c.page);
        EXPECT_EQ(reader.view.redraw, c.page != 20);
    }
    Reader reader;
    reader_begin(&reader, pages.data(), "/nonexistent/war.txt");
    reader.view.page = 40;
    SDL_SetModState(KMOD_LCTRL);
    SDL_Event press = button_event(SDL_BUTTON_LEFT, 200);
    reader_event(&reader, &program, pages.data(), &span, &press);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(reader.view.page, 40);
}

/* The whole loop: the help page is drawn in the window, the page comes back
 * after it, and the page shown last is the one the loop was left on. */
TEST_F(ReaderTest, ReadBookShowsHelpAndReturnsThePageLeft) {
    std::vector<Uint8> page3 = rendered(3);
    SDL_FillRect(SDL_GetVideoSurface(), NULL, 0);
    /* Escape on the help page returns to the book; the next one leaves it. */
    for (SDLKey key : {SDLK_RIGHT, SDLK_RIGHT, SDLK_F1, SDLK_ESCAPE})
        push_key(key);
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(read_book("/nonexistent/war.txt"), 3);
    EXPECT_EQ(window_title(), "war.txt [3/40]");
    EXPECT_EQ(screen_difference(screen_pixels(), page3), "");
    EXPECT_EQ(SDL_EnableUNICODE(-1), 0) << "the key translation is left switched on";

    push_key(SDLK_F1);
    push_event(SDL_QUIT); /* closing the window leaves from the help page too */
    EXPECT_EQ(read_book("/nonexistent/war.txt"), 1);
    EXPECT_EQ(window_title(), "war.txt [help]");
    std::vector<Uint8> help = screen_pixels();
    EXPECT_NE(screen_difference(help, rendered(1)), "");
}

TEST_F(ReaderTest, RReturnsToTheSavedPlace) {
    TempDir dir;
    std::string book = dir.file("war.txt", "x");
    setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
    Reader reader;
    reader_begin(&reader, pages.data(), book.c_str());
    SDL_Event r = key_event(SDLK_r, 'r');
    reader_event(&reader, &program, pages.data(), &span, &r);
    EXPECT_EQ(reader.view.page, 1) << "nothing saved yet";

    /* Saved as the offset of a page start, or of any byte within a page. */
    for (Sint32 page : {17, 33}) {
        place_remember(book.c_str(), pages[page] + (page == 33 ? 2 : 0));
        reader_begin(&reader, pages.data(), book.c_str());
        reader_event(&reader, &program, pages.data(), &span, &r);
        EXPECT_EQ(reader.view.page, page);
    }
    /* The saved place outside the book: its last page. */
    place_remember(book.c_str(), 1 << 30);
    reader_event(&reader, &program, pages.data(), &span, &r);
    EXPECT_EQ(reader.view.page, 40);
}

} // namespace
