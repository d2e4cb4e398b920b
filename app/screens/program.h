/* What the program holds for the whole run: the settings, the window, the
 * gamepads, the text engine, and the stack of screens the loop shows. */
#ifndef APP_PROGRAM_H
#define APP_PROGRAM_H

#include "app/input/gamepads.h"
#include "app/screens/screen.h"
#include "app/settings/settings.h"
#include "app/window/window.h"
#include "text_engine/charactron.h"

typedef struct Program {
    Settings settings;
    Window window;
    Gamepads pads;
    Charactron *ctx;
    ScreenStack screens;
    int quit; /* every screen is to be left, and nothing more opened */
    /* The contents of a book, opened over its screen (c): set at start-up,
     * as the contents are drawn with the library's lists, which a book's
     * screen does not reach. Null: c does nothing. */
    Screen *(*contents)(struct Program *program, Screen *book);
} Program;

#endif
