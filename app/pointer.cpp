#include "app/reader.h"

/* The stylus taps, the mouse clicks: the left third of the window turns
 * back, the rest forward; the wheel turns as it rolls. */
int pointer_turn(const SDL_MouseButtonEvent *button, int width) {
    switch (button->button) {
    case SDL_BUTTON_LEFT:
        return button->x < width / 3 ? -1 : 1;
    case SDL_BUTTON_WHEELUP:
        return -1;
    case SDL_BUTTON_WHEELDOWN:
        return 1;
    default:
        return 0;
    }
}
