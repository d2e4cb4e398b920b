/* The display formats the program meets, for the tests that hold a direct
 * drawing path to SDL's own: 16-bit 5-6-5 (the handheld, a 16-bit X server)
 * and 5-5-5 (the dummy driver), their BGR orders, 24- and 32-bit. */
#ifndef DISPLAY_FORMATS_H
#define DISPLAY_FORMATS_H

#include <SDL.h>

struct Format {
    const char *name;
    int bits;
    Uint32 r, g, b, a;
};

static const Format FORMATS[] = {
    {"rgb565", 16, 0xF800, 0x07E0, 0x001F, 0},
    {"rgb555", 16, 0x7C00, 0x03E0, 0x001F, 0},
    {"bgr565", 16, 0x001F, 0x07E0, 0xF800, 0},
    {"bgr555", 16, 0x001F, 0x03E0, 0x7C00, 0},
    {"rgb888", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"bgr888", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0},
    {"xrgb8888", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"xbgr8888", 32, 0x0000FF, 0x00FF00, 0xFF0000, 0},
    {"argb8888", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},
};

#endif
