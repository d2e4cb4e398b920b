/* SDL events read as inputs of the table of bindings (input_event.h). */
#include "app/input/input_event.h"

#include <string.h>

#include "text_engine/display_profile.h"

void input_begin(InputState *state) {
    memset(state, 0, sizeof *state);
}

Uint32 input_character(const SDL_keysym *key) {
    if (key->unicode)
        return key->unicode;
    return key->sym < 128 ? (Uint32)key->sym : 0;
}

/* A key of the keypad is its own key, whatever it types, so that a binding
 * of "[5]" holds; unbound, it does what its character does (bindings_find). */
static void input_key(const SDL_keysym *key, Input *input) {
    input->kind = INPUT_KEY;
    input->character = input_character(key);
    int keypad = key->sym >= SDLK_KP0 && key->sym <= SDLK_KP_EQUALS;
    input->code = input->character > 0x20 && input->character < 0x7F && !keypad
                      ? (int)input->character
                      : (int)key->sym;
}

/* The stylus taps, the mouse clicks: the left third of the frame turns
 * back, the rest forward; a press beside the frame counts where it is. */
static void input_press(const Window *window, const SDL_MouseButtonEvent *button, Input *input) {
    int x = button->x, y = button->y;
    int width = window ? window->profile.width : DISPLAY_WIDTH;
    if (window)
        window_frame_point(window, button->x, button->y, &x, &y);
    input->y = y;
    switch (button->button) {
    case SDL_BUTTON_LEFT:
        input->kind = INPUT_POINTER;
        input->code = x < width / 3 ? POINTER_LEFT_THIRD : POINTER_REST;
        break;
    case SDL_BUTTON_WHEELUP:
    case SDL_BUTTON_WHEELDOWN:
        input->kind = INPUT_WHEEL;
        input->code = button->button == SDL_BUTTON_WHEELUP ? WHEEL_UP : WHEEL_DOWN;
        break;
    default:
        input->kind = INPUT_POINTER;
        input->code = POINTER_OTHER_BUTTON;
        break;
    }
}

static int input_axis(InputState *state, const SDL_JoyAxisEvent *axis, Input *input) {
    if (axis->axis >= INPUT_AXES)
        return 0;
    Sint8 *side = &state->axis_side[axis->which % INPUT_PADS][axis->axis];
    int value = axis->value, next;
    if (value > INPUT_AXIS_PUSHED)
        next = 1;
    else if (value < -INPUT_AXIS_PUSHED)
        next = -1;
    else if ((*side > 0 && value >= INPUT_AXIS_BACK) || (*side < 0 && value <= -INPUT_AXIS_BACK))
        next = *side;
    else
        next = 0;
    int pushed = next != 0 && next != *side;
    *side = (Sint8)next;
    if (!pushed)
        return 0;
    input->kind = INPUT_JOY_AXIS;
    input->code = INPUT_AXIS_CODE(axis->axis, next > 0);
    return 1;
}

/* Only the four straight directions of a hat turn pages; its centre and
 * its corners do nothing. */
static int input_hat(const SDL_JoyHatEvent *hat, Input *input) {
    if (hat->value != SDL_HAT_UP && hat->value != SDL_HAT_RIGHT && hat->value != SDL_HAT_DOWN &&
        hat->value != SDL_HAT_LEFT)
        return 0;
    input->kind = INPUT_JOY_HAT;
    input->code = hat->value;
    return 1;
}

int input_read(InputState *state, const Window *window, const SDL_Event *event, Input *input) {
    memset(input, 0, sizeof *input);
    switch (event->type) {
    case SDL_KEYDOWN:
        input_key(&event->key.keysym, input);
        break;
    case SDL_MOUSEBUTTONDOWN:
        input_press(window, &event->button, input);
        break;
    case SDL_JOYBUTTONDOWN:
        input->kind = INPUT_JOY_BUTTON;
        input->code = event->jbutton.button;
        break;
    case SDL_JOYHATMOTION:
        if (!input_hat(&event->jhat, input))
            return 0;
        break;
    case SDL_JOYAXISMOTION:
        if (!input_axis(state, &event->jaxis, input))
            return 0;
        break;
    case SDL_QUIT:
        input->kind = INPUT_CLOSE;
        return 1;
    default:
        return 0;
    }
    input->modifiers = (SDL_GetModState() & KMOD_CTRL) ? INPUT_CTRL : 0;
    return 1;
}
