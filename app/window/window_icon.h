/* The window icon: a complete 4-bit BMP file in read-only data. */
#ifndef APP_WINDOW_ICON_H
#define APP_WINDOW_ICON_H

#include <SDL.h>

#define LECTOV_ICON_SIZE 630
#define LECTOV_ICON_BACKGROUND 13
typedef struct IconFile {
    Uint8 bytes[LECTOV_ICON_SIZE];
} IconFile;

extern const IconFile lectov_icon;

SDL_Surface *load_window_icon(void);
void set_window_icon(void);

#endif
