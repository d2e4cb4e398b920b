/* The gamepads and joysticks present at start, opened so that SDL sends
 * their events; none is no error, and one plugged in later is not seen. */
#ifndef APP_GAMEPADS_H
#define APP_GAMEPADS_H

#include <SDL.h>

#define GAMEPADS_MAX 8

typedef struct Gamepads {
    SDL_Joystick *opened[GAMEPADS_MAX];
    int count;
} Gamepads;

/* SDL's joystick subsystem and every device it finds; the count opened. */
int gamepads_open(Gamepads *pads);
void gamepads_close(Gamepads *pads);

#endif
