/* Helpers for the tests that drive the program's loop of screens: a book's
 * screen over a page table made by the test, one event or one frame at a
 * time, or the whole loop until the book is left. */
#ifndef TESTS_APP_SCREENS_H
#define TESTS_APP_SCREENS_H

#include "app/reading/book_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/screen_loop.h"

/* How a book's screen ended, as the tests tell it. */
enum { READER_READING, READER_LEFT, READER_QUIT };

/* Every screen left, and the program no longer quitting: a fresh stack. */
inline void screens_clear(Program *program) {
    screens_quit(program);
    screens_settle(program);
    program->quit = 0;
}

inline int screens_holds(const Program *program, const Screen *screen) {
    for (int i = 0; i < program->screens.count; i++)
        if (program->screens.screens[i] == screen)
            return 1;
    return 0;
}

/* A book's screen in the test's own memory, which takes the screens off
 * the stack when it goes. */
struct ShownBook : BookScreen {
    Program *on = nullptr;
    ~ShownBook() {
        if (on)
            screens_clear(on);
    }
};

/* The book's screen begun on an empty stack, as the only screen. */
inline void book_begin_on(Program *program, ShownBook *book, const Sint32 *pages,
                          const SDL_MemSpan *span, const char *path) {
    screens_clear(program);
    book_screen_begin(book, pages, span, path);
    book->on = program;
    screens_push(&program->screens, &book->screen);
}

inline int book_ended(const Program *program, const BookScreen *book) {
    if (program->quit)
        return READER_QUIT;
    return screens_holds(program, &book->screen) ? READER_READING : READER_LEFT;
}

/* One event through the loop; 1 when it ends the reading. */
inline int book_event(Program *program, BookScreen *book, const SDL_Event *event) {
    screens_event(program, event);
    return book_ended(program, book) != READER_READING;
}

/* The frame of the screen on top; the book's own once it was left. */
inline void book_frame(Program *program, BookScreen *book) {
    if (screens_holds(program, &book->screen))
        screens_show(program);
    else
        book->screen.calls->show(&book->screen, program);
}

/* The program's loop over the book until it is left. */
inline void book_loop(Program *program, BookScreen *book) {
    if (!screens_holds(program, &book->screen))
        screens_push(&program->screens, &book->screen);
    screens_run(program, NULL, NULL);
}

/* The help page on top, or null. */
inline HelpScreen *help_on_top(const Program *program) {
    Screen *top = screens_top(&program->screens);
    return top && top->rows == SCREEN_HELP ? (HelpScreen *)top : nullptr;
}

#endif
