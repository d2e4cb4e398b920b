/* A screen: what the window shows and what answers the inputs while it is on
 * top of the program's stack of screens. The library, a book, a prompt over
 * the book, a help page are screens; the loop (screen_loop.h) shows the one
 * on top, reads an input, finds its action in the rows of the bindings that
 * the screen names, and has the screen do it. Opening a book pushes its
 * screen; leaving it pops it, and the screen under it is shown again.
 *
 *     stack   [0] library     rows SCREEN_LIBRARY
 *             [1] book        rows SCREEN_BOOK     opened from the library
 *             [2] find prompt rows SCREEN_PROMPT   over the book: shown
 *                                                   by it, accepted into it
 *
 * A screen is a record of what it does (ScreenCalls) and of its own state,
 * with a Screen first in it:
 *
 *     typedef struct ContentsScreen { Screen screen; ...its state...; } ContentsScreen;
 *     static const ScreenCalls CONTENTS_CALLS = {contents_show, contents_act,
 *                                                contents_resize, contents_leave};
 *
 * To add a screen: its rows in the table of bindings (a value of enum ScreenRows
 * in app/bindings/actions.h, its default rows in bindings.cpp, its actions),
 * a file with its record, its calls and an opener that fills the record
 * (screen_begin, or screen_over for a screen over another, which shares
 * that one's input state and leaves with it), and the call that pushes it
 * from the screen it is opened on. The loop needs nothing else. */
#ifndef APP_SCREEN_H
#define APP_SCREEN_H

#include <SDL.h>

#include "app/input/input_event.h"

struct Program;
typedef struct Screen Screen;

typedef struct ScreenCalls {
    /* Draws the screen and shows the frame. */
    void (*show)(Screen *screen, struct Program *program);
    /* Does action, found for input in the screen's rows of the bindings
     * (ACTION_NONE when none holds it). The program's own actions (quit,
     * full screen) reach it too, and the loop does them afterwards. */
    void (*act)(Screen *screen, struct Program *program, int action, const Input *input);
    /* The window changed (another mode, size or font size, and so maybe
     * another grid): the screen lays itself out for the grid it now has (a
     * book is paginated again, the library fits its rows). Called for every
     * screen on the stack, the lowest first. Null: only shown again. */
    void (*resize)(Screen *screen, struct Program *program);
    /* Taken off the stack: releases what it holds, the record too when its
     * opener made it on the heap. */
    void (*leave)(Screen *screen, struct Program *program);
    /* Optional. While the loop waits and no input is there: work of its own
     * (a book keeps its place). Every screen on the stack is asked. */
    void (*idle)(Screen *screen, struct Program *program, Uint32 now);
    /* Optional. 1 when what the screen shows is gone (a book changed on
     * disk): the loop leaves it, with the screens over it, before it shows
     * any frame. */
    int (*gone)(Screen *screen, struct Program *program);
    /* Optional. The screen over it was left, and it is on top again. */
    void (*back)(Screen *screen, struct Program *program);
} ScreenCalls;

struct Screen {
    const ScreenCalls *calls;
    int rows;          /* enum ScreenRows: the rows of the bindings that hold on it */
    int redraw;        /* to be shown before the loop waits again */
    int done;          /* to be taken off the stack, with the screens over it */
    Screen *under;     /* the screen it was opened over, or null */
    InputState own;    /* what the input has seen of sticks, */
    InputState *input; /* or that of the screen under it */
};

/* A screen of its own, to be shown. */
void screen_begin(Screen *screen, const ScreenCalls *calls, int rows);
/* A screen over under (a prompt, a help page): it reads the inputs as under
 * does, and leaving it shows under again. */
void screen_over(Screen *screen, const ScreenCalls *calls, int rows, Screen *under);

/* The screens on the window, the last on top. */
#define SCREENS_MAX 16

typedef struct ScreenStack {
    Screen *screens[SCREENS_MAX];
    int count;
} ScreenStack;

/* 0, or -1 when the stack is full; the screen is then not on it, and its
 * opener leaves it. */
int screens_push(ScreenStack *stack, Screen *screen);
/* The screen on top, or null. */
Screen *screens_top(const ScreenStack *stack);

#endif
