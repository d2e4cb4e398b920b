/* The window as the reader left it (its size, its font size, full screen),
 * kept with the saved places and used at the next start for what neither
 * lectov.conf nor the command line sets. */
#ifndef APP_WINDOW_KEPT_H
#define APP_WINDOW_KEPT_H

#include "app/settings/settings.h"
#include "app/window/window.h"

/* What was kept, into the settings the file and the command line left:
 * the window's size (at scale 1) unless size or scale was set, the font
 * size, full screen. */
void window_recall(Settings *settings);

/* The window kept, when the reader changed it since it opened:
 *     window 1000x700      its size off the whole screen
 *     font-size 3          or "font-size designed"
 *     fullscreen off */
void window_keep(const Window *window);

#endif
