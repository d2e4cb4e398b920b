#include <stdarg.h>
#include <stdio.h>

#include "app/lectov_app.h"

#define CAPTION_SIZE 1024

/* A caption longer than the buffer is cut to its first 1023 bytes. */
void set_caption(const char *format, ...) {
    char caption[CAPTION_SIZE];
    va_list args;

    va_start(args, format);
    vsnprintf(caption, sizeof caption, format, args);
    va_end(args);
    SDL_WM_SetCaption(caption, "Lectov");
}
