/* The program's one loop, over the stack of screens (screen.h): it shows the
 * screen on top when it is due, waits for an event, finds the action of its
 * input in the rows of the bindings that screen names, has the screen do it,
 * and takes off the screens that are done. The program's own actions are
 * the loop's: full screen (then every screen is resized) and quit (every
 * screen is left, each keeping what it keeps). When the stack is empty it
 * asks for the next screen to show, and ends when there is none.
 *
 * A key press, from the event to the frame:
 *     screens_run      SDL_PollEvent, then screens_event
 *     screens_event    input_read, bindings_find for the top's rows,
 *                      top->calls->act (a book's: the page viewer's turn)
 *     screens_run      top->calls->show (a book's: the page viewer's show)
 *
 * The window resized (SDL_VIDEORESIZE) and another font size are the
 * loop's too: the engine's grid is made anew and every screen resized, the
 * book laid out again for the new grid.
 *
 * To add an action the loop does for every screen (as full screen): its
 * case in screens_event; an action of one screen is that screen's. */
#ifndef APP_SCREEN_LOOP_H
#define APP_SCREEN_LOOP_H

#include <SDL.h>

#include "app/screens/program.h"

/* The next screen to show, pushed; 0 when there is none. */
typedef int (*ScreenFeed)(Program *program, void *arg);

/* Until the stack is empty and feed (may be null) has nothing more, or the
 * program quits (quit, or a quit signal). The keys' translation is on while
 * a screen is shown, and as the caller had it while feed runs. */
void screens_run(Program *program, ScreenFeed feed, void *arg);

/* One event: the action of its input done by the screen on top, then the
 * program's own, then the screens that are done taken off. */
void screens_event(Program *program, const SDL_Event *event);

/* The screen on top, shown now. */
void screens_show(Program *program);

/* Pushed, or left at once when the stack is full. 0, or -1. */
int screens_open(Program *program, Screen *screen);

/* Every screen to be left, and nothing more opened. */
void screens_quit(Program *program);

/* The screens that are done taken off, each after those over it: each
 * leaves, and the one under it is shown again (told by its back call). */
void screens_settle(Program *program);

#endif
