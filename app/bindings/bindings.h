/* The table from input to action, as a terminal keeps its shortcuts: one
 * row per input and screen, looked up for every input the loop reads.
 *
 *   screen  kind              code                          modifiers  action
 *   BOOK    INPUT_KEY         SDLK_SPACE                    0          next-page
 *   BOOK    INPUT_KEY         SDLK_SPACE                    INPUT_CTRL forward-ten
 *   BOOK    INPUT_POINTER     POINTER_LEFT_THIRD            0          previous-page
 *   BOOK    INPUT_JOY_HAT     SDL_HAT_UP                    0          back-ten
 *   HELP    INPUT_KEY         INPUT_ANY                     0          close
 *
 * A key's code is the character it types when that is printable ASCII
 * ('?', 'N', '/'), else its SDL symbol (SDLK_F1, SDLK_PAGEDOWN): the ASCII
 * symbols of SDL are their characters, so 'n' is SDLK_n. The keypad's keys
 * are their symbols (SDLK_KP5), and read as the character they type where
 * no row binds them.
 *
 * The last binding of an input holds: a row replaces the one for its input
 * on its screen, and a row of every screen (full screen, quit) takes its
 * input from every screen's own rows. */
#ifndef APP_BINDINGS_H
#define APP_BINDINGS_H

#include <stddef.h>

#include <SDL.h>

#include "app/bindings/actions.h"

enum InputKind {
    INPUT_KEY,
    INPUT_POINTER, /* a press of a mouse button or a stylus tap */
    INPUT_WHEEL,
    INPUT_JOY_BUTTON,
    INPUT_JOY_HAT,  /* code: SDL_HAT_UP, _RIGHT, _DOWN or _LEFT */
    INPUT_JOY_AXIS, /* code: INPUT_AXIS_CODE */
    INPUT_CLOSE,    /* the window closed */
    INPUT_KINDS
};

/* Where a press of the left button lands, and the other buttons. */
enum { POINTER_LEFT_THIRD, POINTER_REST, POINTER_OTHER_BUTTON };
enum { WHEEL_UP, WHEEL_DOWN };

/* Axis 0 is left (-) and right (+), axis 1 up (-) and down (+). */
#define INPUT_AXIS_CODE(axis, positive) ((axis)*2 + ((positive) ? 1 : 0))
#define INPUT_AXES 2

#define INPUT_ANY -1
#define INPUT_CTRL 1

typedef struct Binding {
    Sint8 screen; /* enum ScreenRows */
    Uint8 kind;   /* enum InputKind */
    Sint16 code;
    Uint8 modifiers;
    Uint8 action; /* enum Action */
} Binding;

#define BINDINGS_MAX 256

typedef struct Bindings {
    Binding rows[BINDINGS_MAX];
    int count;
} Bindings;

/* One input as read from an event. */
typedef struct Input {
    int kind;
    int code;
    int modifiers;
    Uint32 character; /* what a key types, 0 for none */
    int y;            /* a press: where it landed, in pixels down the frame */
} Input;

void bindings_default(Bindings *table);
/* The row replaces the one for the same input on the same screen, or is
 * added; a row of every screen (SCREEN_ANY) also takes the input out of each
 * screen's rows. -1 when the table is full. */
int bindings_set(Bindings *table, Binding row);
/* The row of a bind in the file: on the screen of its action (and a move in
 * a list on the contents too); -1 when the table is full. */
int bindings_bind(Bindings *table, Binding row);

/* The action of an input on a screen: the screen's row for it with its
 * modifiers, else the row of every screen with them, else the screen's row
 * without them; then the rows of every screen (not for a character on a
 * screen that types); an unbound key of the keypad as the character it
 * types; then the screen's row for any input of the kind. ACTION_NONE when
 * no row holds it. */
int bindings_find(const Bindings *table, int screen, const Input *input);

/* The input as a configuration file names it: SDL's name of a key
 * (SDL_GetKeyName, any case; a single character stands for itself) with
 * "ctrl+" before it, "joy-button N", "joy-hat left|right|up|down". SDL's key
 * names are there only once video is up. -1 for text that names none. */
int binding_parse_input(const char *text, Binding *row);

/* The input as the guides name it ("Ctrl+Page Down", "button 0", "wheel
 * up"); names of keys hold without SDL. */
void binding_input_name(const Binding *row, char *out, size_t size);

#endif
