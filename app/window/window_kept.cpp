/* The window kept with the saved places (window_kept.h). */
#include "app/window/window_kept.h"

#include <stdio.h>
#include <string.h>

#include "app/places/saved_places.h"

// Carries three window settings to text and back: window_keep writes them as one block of name and
// value lines, and window_recall looks each up by name and parses it. A value that is absent or
// does not parse leaves its setting alone.
#define WINDOW_KEPT_VALUE 64

static int window_kept(const char *name, char *value) {
    return place_program_recall(name, value, WINDOW_KEPT_VALUE) >= 0;
}

/* 1 to CHARACTRON_SIZE_MAX, or "designed" for 0; -1 for other text. */
static int window_kept_font_size(const char *value) {
    if (strcmp(value, "designed") == 0)
        return 0;
    // Takes exactly one digit: "3" gives '3' - '0' = 3, while "0" and "12" fall through to -1.
    if (value[0] >= '1' && value[0] <= '0' + CHARACTRON_SIZE_MAX && value[1] == '\0')
        return value[0] - '0';
    return -1;
}

void window_recall(Settings *settings) {
    char value[WINDOW_KEPT_VALUE];
    DisplayProfile size;
    // Parsed into a local, so text that fails cannot leave settings->display half changed.
    if (!settings->size_set && window_kept("window", value) &&
        display_profile_parse_window(value, &size) == 0)
        settings->display = size;
    int font_size;
    if (!settings->font_size_set && window_kept("font-size", value) &&
        (font_size = window_kept_font_size(value)) >= 0)
        settings->font_size = font_size;
    int on;
    if (!settings->fullscreen_set && window_kept("fullscreen", value) &&
        (on = settings_switch(value)) >= 0)
        settings->fullscreen = on;
}

void window_keep(const Window *window) {
    if (!window->changed)
        return;
    char lines[3 * WINDOW_KEPT_VALUE];
    char font_size[16] = "designed";
    // At 0 the word "designed" stays, which window_kept_font_size turns back into 0.
    if (window->font_size)
        snprintf(font_size, sizeof font_size, "%d", window->font_size);
    snprintf(lines, sizeof lines, "window %dx%d\nfont-size %s\nfullscreen %s\n", window->window_w,
             window->window_h, font_size, window->fullscreen ? "on" : "off");
    place_program_store(lines);
}
