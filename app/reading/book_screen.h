/* A book's screen: its page shown by the page viewer, and the reader's
 * actions on it: turning pages, moving by chapters, find and go to (prompts
 * over the page), the contents over it, marks, back to the saved place,
 * reflow, the help page. The book's place, how far it is read and its marks
 * are kept as it is read; the status line says the chapter and the share
 * read.
 *
 * A book read from its file (book_screen_guard) is read under the fault
 * guard, one call of the screen at a time: a file cut short under it ends
 * that book ("Book PATH changed while open; left") and the loop goes on; a
 * file rewritten in place is left before its next frame. A book opened by
 * the program (reading/book_flow.h) also saves its place when it is left. */
#ifndef APP_BOOK_SCREEN_H
#define APP_BOOK_SCREEN_H

#include <SDL.h>

#include "app/find/book_search.h"
#include "app/places/saved_places.h"
#include "app/reading/book_layout.h"
#include "app/reading/page_viewer.h"
#include "app/screens/program.h"
#include "book/book_open.h"

#define BOOK_FIND_TEXT 256
#define BOOK_NOTICE 96

typedef struct BookScreen {
    Screen screen;
    ViewState view;
    const char *path;        /* as named */
    const char *name;        /* the caption's: the path's base name */
    const Sint32 *designed;  /* the page table, when no layout is given */
    const SDL_MemSpan *span; /* the text shown */
    Book *book;              /* the file read, guarded; null for a text in memory */
    BookLayout *layout;      /* reflowed or not; null: as designed, for good */
    int not_found;           /* until the next input */
    int marked;              /* match is marked on its page, until the next input */
    FindMatch match;
    char last[BOOK_FIND_TEXT]; /* the text last searched for */
    PlaceKeeper keeper;        /* the place saved as the book is read */
    Sint32 relaid_from;        /* the page shown before the layout last changed, */
    Sint32 relaid_to;          /* and the page it showed then */
    Sint32 anchor;             /* the first character of the page shown before the grid
                                * changed, while the page shown holds it; or -1 */
    const Chapters *chapters;  /* the book's headings; null for a text in memory */
    char notice[BOOK_NOTICE];  /* over the page a while ("r: back to page 1236"), */
    int notice_shown;          /* from its first frame on; the reader's next input ends it */
} BookScreen;

/* Work that reads the book's bytes, done by book_screen_read. */
typedef void (*BookWork)(BookScreen *book, Program *program, void *arg);

/* The screen of the text span paginated as pages, at page 1, named by path;
 * leaving it releases nothing. */
void book_screen_begin(BookScreen *book, const Sint32 *pages, const SDL_MemSpan *span,
                       const char *path);
/* The book laid out by layout from now on (book_screen_begin leaves none). */
void book_screen_lay_out(BookScreen *book, BookLayout *layout);
/* The text is the open book's, read under the fault guard from now on,
 * with its headings. */
void book_screen_guard(BookScreen *book, Book *opened);
/* Work that reads the book's bytes (its titles, a page's words): under the
 * fault guard when they are a file's; a fault leaves the book. */
void book_screen_read(BookScreen *book, Program *program, BookWork work, void *arg);

/* text over the page's last rows from the next frame, for the window's
 * notice time (window.h's window_notice: in every setting of -status),
 * until the reader's next input. */
void book_screen_notice(BookScreen *book, const char *text);
/* The reader goes to page (the contents' choice): a move, unless it is the
 * page shown. */
void book_screen_go(BookScreen *book, Sint32 page);
/* The screen is taken off the stack: its notice goes with it. */
void book_screen_leaving(BookScreen *book, Program *program);

/* The page table in use. */
const Sint32 *book_screen_pages(const BookScreen *book);
/* The reflow choice to save with the place: PLACE_REFLOW_UNSET while the
 * book is laid out as the settings' default has it, so that a later
 * default applies to it. */
int book_screen_reflow_choice(const BookScreen *book);

/* The other layout, the place kept: its page holds the first character of
 * the page shown before, and changing back at once returns to that very
 * page. A pagination left by the input that leaves the book (or quits)
 * leaves the book too, in the layout it had. */
void book_screen_relay(BookScreen *book, Program *program, int reflow);

/* The book on another grid: paginated again for it, as a book's first
 * pagination is (its progress in the caption; the input that leaves the
 * book or quits abandons it, and so does the next change of the window,
 * which lays the book out again), the page shown then holding the first
 * character of the page shown before the first of the changes. A book
 * without a layout is only shown again. */
void book_screen_regrid(BookScreen *book, Program *program);

/* The calls of a book's screen, for an opener that keeps more with it and
 * leaves in its own way. */
void book_screen_show(Screen *screen, Program *program);
void book_screen_act(Screen *screen, Program *program, int action, const Input *input);
void book_screen_resize(Screen *screen, Program *program);
void book_screen_idle(Screen *screen, Program *program, Uint32 now);
int book_screen_gone(Screen *screen, Program *program);

#endif
