/* A help page over a screen: the inputs of that screen's rows of the
 * bindings in use, written out for the grid (app/bindings/key_guide.h),
 * until any input returns to it. Closing the window from it leaves the
 * screens it is over too. */
#ifndef APP_HELP_SCREEN_H
#define APP_HELP_SCREEN_H

#include "app/screens/program.h"

#define HELP_CAPTION 1024

typedef struct HelpScreen {
    Screen screen;
    int guide;        /* the rows it tells: enum ScreenRows */
    const char *what; /* in its title, "Lectov WHATkeys": "" or "library " */
    int group;        /* GUIDE_KEYS, or GUIDE_GAMEPAD when a gamepad asked */
    char caption[HELP_CAPTION];
} HelpScreen;

/* The help page of guide's rows pushed over under, for the kind of input
 * that asked (a gamepad's names the gamepad), captioned caption. 0, or -1
 * when it could not be opened. */
int help_open(Program *program, Screen *under, int guide, const char *what, const Input *asked,
              const char *caption);

#endif
