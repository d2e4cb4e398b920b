/* The library as a screen: the list shown (app/library/library.h) and the
 * actions of its rows of the bindings; a book chosen is opened over it, at
 * its saved place, and leaving the book comes back to the library with the
 * book selected. */
#ifndef APP_LIBRARY_SCREEN_H
#define APP_LIBRARY_SCREEN_H

#include "app/library/library.h"
#include "app/screens/program.h"

typedef struct LibraryScreen {
    Screen screen;
    Library library;
    char book[OS_PATH_MAX]; /* the book chosen */
    int reading;            /* the book chosen is open over the library */
} LibraryScreen;

/* A character typed into a name: printable, and no lone surrogate half. */
int library_typable(Uint32 c);
/* The row of the grid a press landed on, y pixels down the frame; -1 above. */
int library_row_at(const Program *program, int y);

/* The library's screen, to be pushed; named is the folder to show first, or
 * null. Null when there is no folder to show at all (said on standard
 * error). */
Screen *library_screen_open(Program *program, const char *named);

#endif
