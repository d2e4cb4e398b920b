/*
 * Checks how a reader of paged text answers keys, the pointer and a gamepad, by its page, its
 * window caption and the pixels drawn. The fixture builds a small book in memory, and helpers turn
 * short strings and button numbers into SDL events. Some tests hand events straight to book_event,
 * others queue them and let book_loop take them; in both, book_begin_on comes first, and a caption
 * or frame is looked at after book_frame or the loop has drawn it. Two tests run a separately
 * written viewer beside the reader and compare the two. The SDL event queue and modifier state are
 * shared by the whole process, so the tests that change them also put them back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/bindings/key_guide.h"
#include "app/places/saved_places.h"
#include "app_support.h"
#include "tests/support/system_test.h"
#include "app_window.h"
#include "designed_viewer.h"
#include "text_engine/charactron_record.h"

namespace {

/* The window of AppWindow and a book of pages that
 * each hold their own number and, on some, a word to find. */
class ReaderTest : public AppWindow {
  protected:
    // The bytes of the book; span points into them, so they must not change once SetUp has filled
    // it in.
    std::string text;
    // Element 0 is the number of pages and element p the byte offset where page p starts, so page
    // numbers index it directly, from 1.
    std::vector<Sint32> pages;
    SDL_MemSpan span = {};

    void SetUp() override {
        AppWindow::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be looked for here before going on.
        if (HasFatalFailure())
            return;
        // One element of value 40, the page count, not forty elements; the page starts are
        // appended behind it.
        pages.assign(1, 40);
        // Pages 1 to 9 take 7 bytes each, as in "Page 1" and its form feed, and pages 10 to 40
        // take 8. The three added words bring 8 bytes each, so the book has 63 + 248 + 24 = 335
        // bytes. The percentage cases depend on these sizes, so a change of wording here moves
        // their expected pages.
        for (int p = 1; p <= 40; p++) {
            pages.push_back((Sint32)text.size());
            text += "Page " + std::to_string(p);
            if (p == 7 || p == 30)
                text += " Natasha";
            // The other spelling of the word lets a search typed in small letters show that it
            // ignores case.
            if (p == 12)
                text += " NATASHA";
            // The form feed is the last byte of its own page, so the next page starts right after
            // it.
            text += "\f";
        }
        // Taken only after the last append, since a growing string may move its bytes and leave an
        // earlier pointer dangling.
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
    }

    /* The program's loop over the book; the page it was left on. */
    Sint32 loop_over_book(const char *path) {
        // Nothing is pushed here: the caller queues the input first, ending with an event that
        // leaves the book.
        ShownBook reader;
        book_begin_on(&program, &reader, pages.data(), &span, path);
        book_loop(&program, &reader);
        return reader.view.page;
    }

    // Draws the page, numbered from 1, without the reader and returns the screen as the expected
    // picture. It overwrites canvas and screen, so a caller must take its copy of what was there
    // before calling.
    std::vector<Uint8> rendered(int page) {
        Sint32 start = pages[page];
        layout_page(ctx, &span, &start, NULL);
        charactron_present(ctx);
        return screen_pixels();
    }
};

// The modifier field stays 0; tests that want Ctrl or Shift held set it with SDL_SetModState
// instead.
SDL_Event key_event(SDLKey sym, Uint16 unicode) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    return event;
}

// The height is fixed at 100, so the cases differ in button and x alone.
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
    // For example "/n{bs}" becomes three events: the slash, n, and Backspace with translation 8.
    std::vector<SDL_Event> events;
    for (size_t i = 0; i < keys.size(); i++) {
        if (keys[i] == '{') {
            // Each opening brace needs its closing one, as the loop goes on from the position
            // found here.
            size_t end = keys.find('}', i);
            std::string name = keys.substr(i + 1, end - i - 1);
            i = end;
            // A name not in this list becomes SDLK_UNKNOWN with no translation, so a misspelt name
            // in a case is still sent as a key press.
            SDLKey sym = name == "enter"   ? SDLK_RETURN
                         : name == "esc"   ? SDLK_ESCAPE
                         : name == "bs"    ? SDLK_BACKSPACE
                         : name == "right" ? SDLK_RIGHT
                         : name == "end"   ? SDLK_END
                         : name == "f1"    ? SDLK_F1
                         : name == "kp"    ? SDLK_KP_ENTER
                                           : SDLK_UNKNOWN;
            // Enter, Escape and Backspace carry their control characters as SDL's translation
            // would give them; the arrows, End, F1 and keypad Enter carry 0, so the reader has to
            // know those by their key symbol.
            Uint16 unicode = sym == SDLK_RETURN      ? '\r'
                             : sym == SDLK_ESCAPE    ? 27
                             : sym == SDLK_BACKSPACE ? 8
                                                     : 0;
            // The cast matters where char is signed, as 0xC3 would then be negative and never
            // match. The second byte is skipped without being looked at, so é is the one such
            // letter the cases can use.
            events.push_back(key_event(sym, unicode));
        } else if ((Uint8)keys[i] == 0xC3) { /* two bytes of UTF-8: é */
            events.push_back(key_event(SDLK_WORLD_73, 0xE9));
            i++;
        } else {
            char c = keys[i];
            // SDL names a letter's key by its small letter whatever is typed: 'N' gives the symbol
            // of n with the translation 'N'. The cases for n and N therefore send events that
            // differ in the translation alone.
            SDLKey sym = (SDLKey)(c >= 'A' && c <= 'Z' ? c + 32 : c);
            events.push_back(key_event(sym, (Uint16)c));
        }
    }
    return events;
}

// One sequence typed into a freshly begun book, and what must hold after its last key.
struct ReaderCase {
    const char *name;
    const char *keys;
    const char *caption; /* after the keys */
    int page;
    int leaves; /* the last key leaves the book */
};

// The word stands on pages 7, 12 and 30, so after a find on page 7, nnn visits 12 and 30 and wraps
// to 7, while {end}NNn goes 30, 12, 30. A share counts bytes, rounded down: 50% of 335 is 167, the
// first byte of page 21, and 5% is 16, inside page 3, which covers 14 to 20. In "5%%0" the second
// sign and the 0 are both ignored, leaving 5%.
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
    {"N finds backwards", "/natasha{enter}{end}N", "war.txt [30/40]", 30, 0},
    {"N from the first match wraps to the end", "/natasha{enter}N", "war.txt [30/40]", 30, 0},
    {"N and n", "/natasha{enter}{end}NNn", "war.txt [30/40]", 30, 0},
    {"N not found", "/tolstoy{enter}{right}N", "war.txt [2/40] not found: tolstoy", 2, 0},
    {"N before any find", "N", "war.txt [1/40]", 1, 0},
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
    /* 335 bytes: page 21 starts at byte 167, page 3 at 14 and page 4 at 21. */
    {"go to a share", "50%{enter}", "war.txt [21/40]", 21, 0},
    {"go to a share prompt", "5%", "Go to page: 5%", 1, 0},
    {"one percent sign, then nothing", "5%%0{enter}", "war.txt [3/40]", 3, 0},
    {"go to all of it", "100%{enter}", "war.txt [40/40]", 40, 0},
    {"go to none of it", "{end}0%{enter}", "war.txt [1/40]", 1, 0},
    {"backspace in a prompt turns no page", "{right}{right}/{bs}{bs}{esc}", "war.txt [3/40]", 3, 0},
    {"paging keys still page", "{right}{right}{end}", "war.txt [40/40]", 40, 0},
    /* The help takes two pages of the designed grid; what turns a page of
     * the book turns the help's, on from the last one and back from the
     * first returns, and so does any other key. */
    {"help", "{right}?", "war.txt [help 1/2]", 2, 0},
    {"F1 help", "{right}{f1}", "war.txt [help 1/2]", 2, 0},
    {"the help's next page", "{right}{f1}{right}", "war.txt [help 2/2]", 2, 0},
    {"and back", "{right}{f1}{right}{bs}", "war.txt [help 1/2]", 2, 0},
    {"on from the last page returns", "{right}{f1}{right}{right}", "war.txt [2/40]", 2, 0},
    {"back from the first page returns", "{right}{f1}{bs}", "war.txt [2/40]", 2, 0},
    {"any other key returns from help", "{right}{f1}{end}", "war.txt [2/40]", 2, 0},
    {"escape returns from help", "{right}?{esc}", "war.txt [2/40]", 2, 0},
    {"a digit returns from help", "{f1}5", "war.txt [1/40]", 1, 0},
};

TEST_F(ReaderTest, KeySequences) {
    for (const ReaderCase &c : READER_CASES) {
        SCOPED_TRACE(c.name);
        ShownBook reader;
        // The book's bytes come from span, so the path need not exist; its last part supplies the
        // name in the caption.
        book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
        int left = 0;
        for (const SDL_Event &event : typed(c.keys)) {
            // Checked before each key, so a book left too early stops the test instead of being
            // sent further keys; the result of the last key is compared after the loop.
            ASSERT_EQ(left, 0) << "left the book before the last key";
            left = book_event(&program, &reader, &event);
        }
        EXPECT_EQ(left, c.leaves);
        EXPECT_EQ(reader.view.page, c.page);
        // The caption is set when a frame is made, so one frame has to run before the title is
        // read, even when the last key left the book.
        book_frame(&program, &reader);
        EXPECT_EQ(window_title(), c.caption);
    }
}

/* The canvas's pixel at (x, y), and the same pixel set. */
Uint32 canvas_pixel(const Charactron *ctx, int x, int y) {
    SDL_Surface *canvas = ctx->canvas;
    // Cleared first because a canvas of fewer than four bytes a pixel fills only part of the
    // value, and the rest must be equal for pixels to compare.
    Uint32 pixel = 0;
    // Rows are pitch bytes apart, which can be more than the width times the bytes of a pixel.
    memcpy(&pixel, (Uint8 *)canvas->pixels + y * canvas->pitch + x * canvas->format->BytesPerPixel,
           canvas->format->BytesPerPixel);
    return pixel;
}

// Takes a value in the form canvas_pixel returns, copying the same bytes back, so a pixel can be
// read, compared and written without decoding its colour.
void set_canvas_pixel(Charactron *ctx, int x, int y, Uint32 pixel) {
    SDL_Surface *canvas = ctx->canvas;
    memcpy((Uint8 *)canvas->pixels + y * canvas->pitch + x * canvas->format->BytesPerPixel, &pixel,
           canvas->format->BytesPerPixel);
}

/* Found text is shown in inverted colours on its page until the next input:
 * the frame is the designed page with the cells of "Natasha" (columns 7 to
 * 13 of the first line) in ink and paper swapped, and after any key, or a
 * press that turns no page, the designed page. */
TEST_F(ReaderTest, FoundTextIsMarkedUntilTheNextInput) {
    Sint32 start = pages[7];
    layout_page(ctx, &span, &start, NULL);
    // Ink is learnt from the drawing: it starts equal to paper and takes the value of a differing
    // pixel in the first six cells, "Page 7", each 8 wide and 16 high. If nothing was drawn it
    // stays equal, and the assertion below stops the test.
    Uint32 paper = ctx->paper, ink = paper;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8 * 6; x++)
            if (canvas_pixel(ctx, x, y) != paper)
                ink = canvas_pixel(ctx, x, y);
    ASSERT_NE(ink, paper);
    // "Page 7 " fills columns 0 to 6, so the word covers x from 56 up to but not including 112.
    for (int y = 0; y < 16; y++)
        for (int x = 7 * 8; x < 14 * 8; x++)
            set_canvas_pixel(ctx, x, y, canvas_pixel(ctx, x, y) == paper ? ink : paper);
    charactron_present(ctx);
    // Copied before rendered draws the plain page over the same screen.
    std::vector<Uint8> marked = screen_pixels();
    std::vector<Uint8> plain = rendered(7);
    // Without a visible difference between the two pictures, the comparisons below would prove
    // nothing.
    ASSERT_NE(screen_difference(marked, plain), "");

    // The first entry opens and closes the help, so the mark must also be gone after another
    // screen has covered the page. The third is a label for a mouse press, not keys for typed.
    for (const char *after : {"{f1}{esc}", "x", "middle button"}) {
        SCOPED_TRACE(after);
        ShownBook reader;
        book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
        for (const SDL_Event &event : typed("/natasha{enter}"))
            book_event(&program, &reader, &event);
        book_frame(&program, &reader);
        EXPECT_EQ(screen_difference(screen_pixels(), marked), "");
        std::vector<SDL_Event> events =
            std::string(after) == "middle button"
                ? std::vector<SDL_Event>{button_event(SDL_BUTTON_MIDDLE, 100)}
                : typed(after);
        for (const SDL_Event &event : events)
            book_event(&program, &reader, &event);
        // The page number has not changed, so the redraw has to be asked for on account of the
        // mark alone.
        EXPECT_EQ(reader.screen.redraw, 1);
        book_frame(&program, &reader);
        EXPECT_EQ(reader.view.page, 7);
        EXPECT_EQ(screen_difference(screen_pixels(), plain), "");
    }
}

/* x, button, whether Ctrl is held, and the page after the press from 20. */
TEST_F(ReaderTest, PointerTurnsPages) {
    // The cases at 79 and 80 pin the border between turning back and turning on for a left press;
    // the wheel goes its own way wherever the pointer is, as with the wheel turned down at x 10.
    // Ctrl makes a turn ten pages long.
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
        ShownBook reader;
        book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
        reader.view.page = 20;
        // Beginning the book may leave a redraw pending, so it is cleared for the check below to
        // see what the press itself asked for.
        reader.screen.redraw = 0;
        SDL_SetModState(c.held);
        SDL_Event press = button_event(c.button, c.x);
        EXPECT_EQ(book_event(&program, &reader, &press), 0);
        // The modifier state belongs to SDL and outlives the case, so it is put back before the
        // next one.
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(reader.view.page, c.page);
        EXPECT_EQ(reader.screen.redraw, c.page != 20);
    }
    // Ten pages on from the last page stays on page 40 rather than running past the end.
    ShownBook reader;
    book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
    reader.view.page = 40;
    SDL_SetModState(KMOD_LCTRL);
    SDL_Event press = button_event(SDL_BUTTON_LEFT, 200);
    book_event(&program, &reader, &press);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(reader.view.page, 40);
}

/* The whole loop: the help page is drawn in the window, the page comes back
 * after it, and the page shown last is the one the loop was left on. */
TEST_F(ReaderTest, ReadBookShowsHelpAndReturnsThePageLeft) {
    std::vector<Uint8> page3 = rendered(3);
    // Blanks the screen, since rendered has just left page 3 on it and the final comparison would
    // otherwise hold even if the loop drew nothing.
    SDL_FillRect(SDL_GetVideoSurface(), NULL, 0);
    /* Escape on the help page returns to the book; the next one leaves it. */
    for (SDLKey key : {SDLK_RIGHT, SDLK_RIGHT, SDLK_F1, SDLK_ESCAPE})
        push_key(key);
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(loop_over_book("/nonexistent/war.txt"), 3);
    EXPECT_EQ(window_title(), "war.txt [3/40]");
    EXPECT_EQ(screen_difference(screen_pixels(), page3), "");
    // Passing -1 asks for the current setting without changing it.
    EXPECT_EQ(SDL_EnableUNICODE(-1), 0) << "the key translation is left switched on";

    push_key(SDLK_F1);
    push_event(SDL_QUIT); /* closing the window leaves from the help page too */
    EXPECT_EQ(loop_over_book("/nonexistent/war.txt"), 1);
    EXPECT_EQ(window_title(), "war.txt [help 1/2]");
    std::vector<Uint8> help = screen_pixels();
    EXPECT_NE(screen_difference(help, rendered(1)), "");
}

// The number is the button or the axis, and a hat ignores it; value is the hat's direction or the
// axis position, and a button ignores it. Other fields, such as the device, stay 0.
SDL_Event pad_event(Uint8 type, Uint8 number, Sint16 value) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = type;
    if (type == SDL_JOYBUTTONDOWN) {
        event.jbutton.button = number;
        event.jbutton.state = SDL_PRESSED;
    } else if (type == SDL_JOYHATMOTION) {
        event.jhat.value = (Uint8)value;
    } else {
        event.jaxis.axis = number;
        event.jaxis.value = value;
    }
    return event;
}

SDL_Event pad_button(Uint8 button) {
    return pad_event(SDL_JOYBUTTONDOWN, button, 0);
}
// Takes SDL's direction bits, so a corner such as SDL_HAT_LEFTUP is two of them set at once.
SDL_Event pad_hat(Uint8 direction) {
    return pad_event(SDL_JOYHATMOTION, 0, direction);
}
SDL_Event pad_stick(Uint8 axis, Sint16 value) {
    return pad_event(SDL_JOYAXISMOTION, axis, value);
}
SDL_Event closing() {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    return event;
}

// A null caption means that no screen or prompt is expected over the page. An ended of 0 means
// that the event does not end the book, and the test then adds the Escape that does.
struct ActionCase {
    const char *name;
    SDL_Event event;
    SDLMod held;
    Sint32 page;         /* from page 20 of 40 */
    const char *caption; /* when the book is still shown */
    int ended;
};

/* Each action from each kind of input that has it by default, pushed as SDL
 * events through the program's loop. */
const ActionCase ACTION_CASES[] = {
    {"next page: space", key_event(SDLK_SPACE, ' '), KMOD_NONE, 21, nullptr, 0},
    {"next page: right", key_event(SDLK_RIGHT, 0), KMOD_NONE, 21, nullptr, 0},
    {"next page: page down", key_event(SDLK_PAGEDOWN, 0), KMOD_NONE, 21, nullptr, 0},
    {"next page: a press", button_event(SDL_BUTTON_LEFT, 200), KMOD_NONE, 21, nullptr, 0},
    {"next page: the wheel", button_event(SDL_BUTTON_WHEELDOWN, 10), KMOD_NONE, 21, nullptr, 0},
    {"next page: button 0", pad_button(0), KMOD_NONE, 21, nullptr, 0},
    {"next page: the hat", pad_hat(SDL_HAT_RIGHT), KMOD_NONE, 21, nullptr, 0},
    {"next page: the stick", pad_stick(0, 32767), KMOD_NONE, 21, nullptr, 0},
    {"ten on: ctrl space", key_event(SDLK_SPACE, 0), KMOD_LCTRL, 30, nullptr, 0},
    {"ten on: ctrl right", key_event(SDLK_RIGHT, 0), KMOD_RCTRL, 30, nullptr, 0},
    {"ten on: ctrl page down", key_event(SDLK_PAGEDOWN, 0), KMOD_LCTRL, 30, nullptr, 0},
    {"ten on: ctrl press", button_event(SDL_BUTTON_LEFT, 100), KMOD_LCTRL, 30, nullptr, 0},
    {"ten on: ctrl wheel", button_event(SDL_BUTTON_WHEELDOWN, 0), KMOD_LCTRL, 30, nullptr, 0},
    {"ten on: the hat", pad_hat(SDL_HAT_DOWN), KMOD_NONE, 30, nullptr, 0},
    {"ten on: the stick", pad_stick(1, 30000), KMOD_NONE, 30, nullptr, 0},
    {"previous page: backspace", key_event(SDLK_BACKSPACE, 8), KMOD_NONE, 19, nullptr, 0},
    {"previous page: left", key_event(SDLK_LEFT, 0), KMOD_NONE, 19, nullptr, 0},
    {"previous page: page up", key_event(SDLK_PAGEUP, 0), KMOD_NONE, 19, nullptr, 0},
    {"previous page: a press", button_event(SDL_BUTTON_LEFT, 10), KMOD_NONE, 19, nullptr, 0},
    {"previous page: the wheel", button_event(SDL_BUTTON_WHEELUP, 200), KMOD_NONE, 19, nullptr, 0},
    {"previous page: button 1", pad_button(1), KMOD_NONE, 19, nullptr, 0},
    {"previous page: the hat", pad_hat(SDL_HAT_LEFT), KMOD_NONE, 19, nullptr, 0},
    {"previous page: the stick", pad_stick(0, -32768), KMOD_NONE, 19, nullptr, 0},
    {"ten back: ctrl backspace", key_event(SDLK_BACKSPACE, 8), KMOD_LCTRL, 10, nullptr, 0},
    {"ten back: ctrl left", key_event(SDLK_LEFT, 0), KMOD_LCTRL, 10, nullptr, 0},
    {"ten back: ctrl page up", key_event(SDLK_PAGEUP, 0), KMOD_RCTRL, 10, nullptr, 0},
    {"ten back: ctrl press", button_event(SDL_BUTTON_LEFT, 0), KMOD_LCTRL, 10, nullptr, 0},
    {"ten back: ctrl wheel", button_event(SDL_BUTTON_WHEELUP, 0), KMOD_LCTRL, 10, nullptr, 0},
    {"ten back: the hat", pad_hat(SDL_HAT_UP), KMOD_NONE, 10, nullptr, 0},
    {"ten back: the stick", pad_stick(1, -30000), KMOD_NONE, 10, nullptr, 0},
    {"first page", key_event(SDLK_HOME, 0), KMOD_NONE, 1, nullptr, 0},
    {"last page", key_event(SDLK_END, 0), KMOD_LCTRL, 40, nullptr, 0},
    {"find", key_event(SDLK_SLASH, '/'), KMOD_NONE, 20, "Find: ", 0},
    {"go to", key_event(SDLK_4, '4'), KMOD_NONE, 20, "Go to page: 4", 0},
    {"help: question mark", key_event(SDLK_SLASH, '?'), KMOD_LSHIFT, 20, "war.txt [help 1/2]", 0},
    {"help: F1", key_event(SDLK_F1, 0), KMOD_NONE, 20, "war.txt [help 1/2]", 0},
    {"help: button 7", pad_button(7), KMOD_NONE, 20, "war.txt [help]", 0},
    {"leave: escape", key_event(SDLK_ESCAPE, 27), KMOD_NONE, 20, nullptr, READER_LEFT},
    {"leave: closing the window", closing(), KMOD_NONE, 20, nullptr, READER_LEFT},
    {"leave: button 6", pad_button(6), KMOD_NONE, 20, nullptr, READER_LEFT},
    {"quit: ctrl q", key_event(SDLK_q, 17), KMOD_LCTRL, 20, nullptr, READER_QUIT},
    {"no quit without ctrl", key_event(SDLK_q, 'q'), KMOD_NONE, 20, nullptr, 0},
    {"a button with nothing bound", pad_button(3), KMOD_NONE, 20, nullptr, 0},
    {"a hat's corner", pad_hat(SDL_HAT_LEFTUP), KMOD_NONE, 20, nullptr, 0},
    {"another axis", pad_stick(2, 32767), KMOD_NONE, 20, nullptr, 0},
};

TEST_F(ReaderTest, EveryActionFromEveryKindOfInput) {
    for (const ActionCase &c : ACTION_CASES) {
        SCOPED_TRACE(c.name);
        // Events left by the window or an earlier case would be taken before the pushed one and
        // spoil both the result and the count at the end.
        SDL_Event drain;
        while (SDL_PollEvent(&drain))
            ;
        ShownBook reader;
        book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
        reader.view.page = 20;
        // SDL's parameter is not const, hence the cast; the queue keeps its own copy of the event.
        ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event *>(&c.event)), 0);
        SDL_Event leave = key_event(SDLK_ESCAPE, 27);
        if (!c.ended) {
            /* A screen over the page is closed by Escape; the page is left by it. */
            if (c.caption)
                ASSERT_EQ(SDL_PushEvent(&leave), 0);
            ASSERT_EQ(SDL_PushEvent(&leave), 0);
        }
        // Pushed events do not change SDL's modifier state, so it is set by hand and stays for the
        // whole loop, the closing Escapes included.
        SDL_SetModState(c.held);
        /* The caption the screen over the page had, seen before Escape closes it. */
        std::string seen;
        // For "go to", the test takes the 4 off the queue itself and reads "Go to page: 4"; the
        // loop then finds two Escapes, one closing the prompt and one leaving page 20. Read after
        // the loop, the caption would be the book's again.
        if (c.caption) {
            SDL_Event first;
            ASSERT_EQ(SDL_PollEvent(&first), 1);
            book_event(&program, &reader, &first);
            book_frame(&program, &reader);
            seen = window_title();
        }
        book_loop(&program, &reader);
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(reader.view.page, c.page);
        // An ending asked for by the event must keep its kind, so that quitting is told from
        // leaving; the rest end through the added Escape.
        EXPECT_EQ(book_ended(&program, &reader), c.ended ? c.ended : READER_LEFT);
        if (c.caption)
            EXPECT_EQ(seen, c.caption);
        else if (!c.ended)
            EXPECT_EQ(window_title(), "war.txt [" + std::to_string(c.page) + "/40]");
        // An empty queue shows that the loop ended on the last event, neither before it nor
        // without using an Escape.
        EXPECT_EQ(queued_events(), 0);
    }
}

/* A gamepad's help page names the gamepad's inputs; the keys' names the keys. */
TEST_F(ReaderTest, TheHelpPageIsForTheInputThatAskedForIt) {
    ShownBook reader;
    book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
    // Button 7 is sent twice below: it opens the help from the book and, with the help on top,
    // closes it instead of opening another.
    SDL_Event start = pad_button(7), f1 = key_event(SDLK_F1, 0);
    book_event(&program, &reader, &start);
    EXPECT_EQ(screens_top(&program.screens)->rows, SCREEN_HELP);
    EXPECT_EQ(help_on_top(&program)->group, GUIDE_GAMEPAD);
    book_frame(&program, &reader);
    std::vector<Uint8> gamepad = screen_pixels();
    book_event(&program, &reader, &start);
    EXPECT_EQ(screens_top(&program.screens)->rows, SCREEN_BOOK) << "any button returns";
    book_event(&program, &reader, &f1);
    EXPECT_EQ(help_on_top(&program)->group, GUIDE_KEYS);
    book_frame(&program, &reader);
    EXPECT_NE(screen_difference(screen_pixels(), gamepad), "");
}

/* The words of a failed find last until the next input of any kind: a
 * key, a press that turns no page, a button, the hat. */
TEST_F(ReaderTest, NotFoundLastsUntilTheNextInput) {
    const struct {
        const char *name;
        SDL_Event event;
        Sint32 page;
    } cases[] = {
        {"a press that turns", button_event(SDL_BUTTON_LEFT, 200), 2},
        {"the middle button", button_event(SDL_BUTTON_MIDDLE, 200), 1},
        {"the wheel", button_event(SDL_BUTTON_WHEELDOWN, 200), 2},
        {"a button", pad_button(0), 2},
        {"a button bound to nothing", pad_button(5), 1},
        {"the hat", pad_hat(SDL_HAT_RIGHT), 2},
        {"an unbound key", key_event(SDLK_UP, 0), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownBook reader;
        book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
        for (const SDL_Event &event : typed("/tolstoy{enter}"))
            book_event(&program, &reader, &event);
        // The failed find is drawn first, so the caption is known to be in the window before the
        // input that must remove it.
        book_frame(&program, &reader);
        ASSERT_EQ(window_title(), "war.txt [1/40] not found: tolstoy");
        reader.screen.redraw = 0;
        book_event(&program, &reader, &c.event);
        EXPECT_EQ(reader.screen.redraw, 1) << "the caption is to be set again";
        book_frame(&program, &reader);
        EXPECT_EQ(window_title(), "war.txt [" + std::to_string(c.page) + "/40]");
    }
}

/* The designed viewer and the program's loop, event by event, on the keys
 * the design gives the viewer and the keys it leaves to show the page
 * again, with and without Ctrl, among events that do nothing: the same page
 * and the same redraw after each, and the same end. */
TEST_F(ReaderTest, TheLoopDoesWhatTheViewerDoesWithItsKeys) {
    // Escape has to stay last, because the choice below leaves it out by shortening the range by
    // one.
    const SDLKey keys[] = {SDLK_SPACE,  SDLK_RIGHT,  SDLK_PAGEDOWN, SDLK_BACKSPACE, SDLK_LEFT,
                           SDLK_PAGEUP, SDLK_HOME,   SDLK_END,      SDLK_UP,        SDLK_DOWN,
                           SDLK_a,      SDLK_RETURN, SDLK_TAB,      SDLK_F2,        SDLK_ESCAPE};
    const SDLMod held[] = {KMOD_NONE, KMOD_LCTRL, KMOD_RCTRL, KMOD_LSHIFT, KMOD_LALT};
    const Uint8 quiet[] = {SDL_KEYUP,       SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP, SDL_ACTIVEEVENT,
                           SDL_VIDEOEXPOSE, SDL_USEREVENT,   SDL_JOYBUTTONUP};
    // A fixed seed and a plain generator give the same events on each run of the test, so a
    // reported run and step can be reproduced. The state carries on from one run to the next.
    unsigned state = 12345;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after very few
        // steps.
        return (state >> 16) % n;
    };
    for (int run = 0; run < 40; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        DesignedView view = {1, 40, 1};
        ShownBook reader;
        book_begin_on(&program, &reader, pages.data(), &span, "/nonexistent/war.txt");
        for (int step = 0; step < 60; step++) {
            SDL_Event event;
            memset(&event, 0, sizeof event);
            unsigned pick = next(20);
            // Of twenty picks, sixteen press a key, three send an event that should do nothing and
            // one closes the window.
            if (pick < 16) {
                event.type = SDL_KEYDOWN;
                // For the first 50 steps the choice is among 14 keys without Escape, then among
                // all 15, so that runs are not cut short too often.
                event.key.keysym.sym = keys[next(sizeof keys / sizeof keys[0] - (step < 50))];
            } else if (pick < 19) {
                event.type = quiet[next(sizeof quiet)];
            } else {
                event.type = SDL_QUIT;
            }
            // The 5 is the number of entries in held and has to follow it.
            SDL_SetModState(held[next(5)]);
            // Both flags are cleared before each event, so that one left from an earlier step
            // cannot hide a difference.
            view.redraw = 0;
            reader.screen.redraw = 0;
            int viewer_left = designed_view_event(&view, &event);
            int loop_left = book_event(&program, &reader, &event);
            SDL_SetModState(KMOD_NONE);
            // Compared before the break, so both must leave at the same event; page and redraw are
            // compared only while they go on.
            ASSERT_EQ(loop_left, viewer_left) << "step " << step;
            if (viewer_left)
                break;
            ASSERT_EQ(reader.view.page, view.page) << "step " << step;
            ASSERT_EQ(reader.screen.redraw, view.redraw) << "step " << step;
        }
    }
}

/* Through both loops: the same frames and captions for the viewer's keys. */
TEST_F(ReaderTest, TheLoopShowsTheViewersFrames) {
    const std::vector<SDLKey> keys = {SDLK_END,  SDLK_BACKSPACE, SDLK_PAGEUP, SDLK_UP,
                                      SDLK_LEFT, SDLK_a,         SDLK_HOME,   SDLK_SPACE};
    for (SDLMod held : {KMOD_NONE, KMOD_LCTRL}) {
        // Each round plays one key more than the last, so the frame after each key is compared
        // though a loop shows only its final one. Without Ctrl the pages are 40, 39, 38, 38, 37,
        // 37, 1, 2; with it 40, 30, 20, 20, 10, 10, 1, 11.
        for (size_t last = 0; last < keys.size(); last++) {
            SCOPED_TRACE("keys up to " + std::to_string(last) + " held " + std::to_string(held));
            SDL_SetModState(held);
            for (size_t k = 0; k <= last; k++)
                push_key(keys[k]);
            push_key(SDLK_ESCAPE);
            designed_view_book(ctx, pages.data(), &span, "war.txt");
            std::string viewer_title = window_title();
            std::vector<Uint8> viewer = screen_pixels();
            // The viewer's loop has used up the first set of keys, so the same ones are queued
            // again for the reader.
            for (size_t k = 0; k <= last; k++)
                push_key(keys[k]);
            push_key(SDLK_ESCAPE);
            loop_over_book("/nonexistent/war.txt");
            SDL_SetModState(KMOD_NONE);
            EXPECT_EQ(window_title(), viewer_title);
            EXPECT_EQ(screen_difference(screen_pixels(), viewer), "");
        }
    }
}

TEST_F(ReaderTest, RReturnsToTheSavedPlace) {
    TempDir dir;
    std::string book = dir.file("war.txt", "x");
    // Points the saved places at the temporary directory, so the test starts with none and does
    // not touch the user's own.
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    ShownBook reader;
    book_begin_on(&program, &reader, pages.data(), &span, book.c_str());
    SDL_Event r = key_event(SDLK_r, 'r');
    book_event(&program, &reader, &r);
    EXPECT_EQ(reader.view.page, 1) << "nothing saved yet";

    /* Saved as the offset of a page start, or of any byte within a page. */
    for (Sint32 page : {17, 33}) {
        // Page 33 starts at byte 271, so 273 is saved for it, a place inside the page that must
        // lead back to its start.
        place_remember(book.c_str(), pages[page] + (page == 33 ? 2 : 0));
        book_begin_on(&program, &reader, pages.data(), &span, book.c_str());
        book_event(&program, &reader, &r);
        EXPECT_EQ(reader.view.page, page);
    }
    /* The saved place outside the book: its last page. */
    place_remember(book.c_str(), 1 << 30);
    // The book is not begun again here, so reaching page 40 from 33 also shows that the place is
    // looked up when r is pressed.
    book_event(&program, &reader, &r);
    EXPECT_EQ(reader.view.page, 40);
}

} // namespace
