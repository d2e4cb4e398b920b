/* The screen record begun, and the stack of screens (screen.h). */
#include <string.h>

#include "app/screens/screen.h"

void screen_begin(Screen *screen, const ScreenCalls *calls, int rows) {
    // Wipes the whole record, so a caller's own fields are set after this call.
    memset(screen, 0, sizeof *screen);
    screen->calls = calls;
    screen->rows = rows;
    screen->redraw = 1;
    input_begin(&screen->own);
    screen->input = &screen->own;
}

void screen_over(Screen *screen, const ScreenCalls *calls, int rows, Screen *under) {
    screen_begin(screen, calls, rows);
    screen->under = under;
    // Copies under's pointer, not its own field, so screens stacked three deep all share the
    // lowest one's input.
    screen->input = under->input;
}

int screens_push(ScreenStack *stack, Screen *screen) {
    if (stack->count >= SCREENS_MAX)
        return -1;
    // Only the pointer is kept: the screen must outlive its place here.
    stack->screens[stack->count++] = screen;
    return 0;
}

Screen *screens_top(const ScreenStack *stack) {
    return stack->count > 0 ? stack->screens[stack->count - 1] : NULL;
}
