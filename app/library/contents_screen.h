/* The contents as a screen over a book's page (c): its chapters and marks
 * listed as the library lists books (app/library/contents.h), the chapter
 * being read selected; going to one shows its page, and the page shown
 * before comes back otherwise. The moves, the pointer, the wheel, the
 * gamepad and typing to select are the library's. */
#ifndef APP_CONTENTS_SCREEN_H
#define APP_CONTENTS_SCREEN_H

#include "app/library/contents.h"
#include "app/reading/book_screen.h"

typedef struct ContentsScreen {
    Screen screen;
    BookScreen *book; /* the screen under it */
    Contents contents;
    LibraryTyping typing;
    int rows; /* entries a screen: the grid's rows */
} ContentsScreen;

/* The contents of the book whose screen book is, to be pushed over it; null
 * when memory ran out or the book's file failed (its screen is then done). */
Screen *contents_screen_open(Program *program, Screen *book);

#endif
