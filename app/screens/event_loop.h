/* The program's one loop, for every screen: it shows what is due, waits for
 * an event, finds the action of its input in the table of bindings for the
 * screen shown, and has the handler of what is shown do it, until a handler
 * ends it. Pagination's progress asks the same table between its pages.
 *
 * What is shown is told by a Shown record: a book (its page, its prompts
 * and its help page, all handled by the reader) or the library (its lists
 * and its help page, handled by library_screen_act and library_screen_show).
 * To show something else: a value of ShownKind, its state in Shown, and its
 * case in each of the few switches of event_loop.cpp, which call its handler
 * and its show; its screens and their rows go into actions.h and
 * bindings.cpp. */
#ifndef APP_EVENT_LOOP_H
#define APP_EVENT_LOOP_H

#include <SDL.h>

#include "app/lectov_main.h"
#include "mapped_files/SDL_mmap.h"

enum ShownKind { SHOWN_BOOK, SHOWN_LIBRARY };

struct Reader;
struct LibraryScreen;

typedef struct Shown {
    int kind;
    struct Reader *reader; /* SHOWN_BOOK: the reader, over the book below */
    const Sint32 *pages;
    const SDL_MemSpan *span;
    struct LibraryScreen *library; /* SHOWN_LIBRARY */
} Shown;

/* Until the handler of what is shown ends it, or a quit signal arrives. */
void loop_run(Shown *shown, Program *program);

/* One event: the action of its input on the screen shown, done. */
void loop_event(Shown *shown, Program *program, const SDL_Event *event);

#endif
