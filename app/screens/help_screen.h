/* A help page over a screen: the inputs of that screen's rows of the
 * bindings in use, written out for the grid (app/bindings/key_guide.h), on
 * as many pages as the grid needs. The inputs that turn a book's page turn
 * the help's; any other input returns to the screen under it, and so does
 * turning on from the last page or back from the first, so that one page
 * of help returns at any input. Closing the window from it leaves the
 * screens it is over too. */
#ifndef APP_HELP_SCREEN_H
#define APP_HELP_SCREEN_H

#include "app/bindings/key_guide.h"
#include "app/screens/program.h"

#define HELP_CAPTION 1024

typedef struct HelpScreen {
    Screen screen;
    GuideScreen guide; /* the rows it tells, and how */
    int group;         /* GUIDE_KEYS, or GUIDE_GAMEPAD when a gamepad asked */
    int page;          /* from 0 */
    int pages;         /* as many as the grid last shown needed */
    char name[HELP_CAPTION];
} HelpScreen;

/* The help pages of guide pushed over under, for the kind of input that
 * asked (a gamepad's names the gamepad), captioned "NAME [help]", or
 * "NAME [help 1/2]" on pages. 0, or -1 when it could not be opened. */
int help_open(Program *program, Screen *under, const GuideScreen *guide, const Input *asked,
              const char *name);

#endif
