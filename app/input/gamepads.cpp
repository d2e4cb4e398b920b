/* The gamepads present at start, opened for their events (gamepads.h). */
#include "app/input/gamepads.h"

#include <string.h>

int gamepads_open(Gamepads *pads) {
    // Zeroed before SDL is asked, so that gamepads_close finds a count of 0 when the subsystem
    // fails to start.
    memset(pads, 0, sizeof *pads);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
        return 0;
    SDL_JoystickEventState(SDL_ENABLE);
    int present = SDL_NumJoysticks();
    for (int i = 0; i < present && pads->count < GAMEPADS_MAX; i++) {
        SDL_Joystick *pad = SDL_JoystickOpen(i);
        // A device that fails to open leaves no gap in opened.
        if (pad)
            pads->opened[pads->count++] = pad;
    }
    return pads->count;
}

void gamepads_close(Gamepads *pads) {
    for (int i = 0; i < pads->count; i++)
        SDL_JoystickClose(pads->opened[i]);
    // A second call then closes no joystick twice.
    pads->count = 0;
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
