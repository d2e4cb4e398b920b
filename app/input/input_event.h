/* An SDL event as an input of the table of bindings: a key with what it
 * types, a press where it lands on the frame, the wheel, a gamepad's
 * buttons, hat and first stick, the window closing. */
#ifndef APP_INPUT_EVENT_H
#define APP_INPUT_EVENT_H

#include <SDL.h>

#include "app/bindings/bindings.h"
#include "app/window/window.h"

/* A stick counts as pushed past half way, and as back once it is within a
 * quarter, so that it turns one page however it trembles in between. */
#define INPUT_AXIS_PUSHED 16384
#define INPUT_AXIS_BACK 8192
#define INPUT_PADS 8

typedef struct InputState {
    Sint8 axis_side[INPUT_PADS][INPUT_AXES]; /* -1, 0, +1 */
} InputState;

void input_begin(InputState *state);

/* 1 when the event is an input, with input filled; the modifiers are those
 * held now (SDL_GetModState), not those recorded in the event. window maps
 * the pointer onto the frame; null for an unscaled frame of the designed
 * width. */
int input_read(InputState *state, const Window *window, const SDL_Event *event, Input *input);

/* The character a key types: SDL's translation where it has one, else the
 * key's own symbol for the plain ASCII keys (events made without it). */
Uint32 input_character(const SDL_keysym *key);

#endif
