/* SDL's video, brought up without falling back on the drivers that draw in
 * a text terminal. */
#ifndef APP_VIDEO_DRIVER_H
#define APP_VIDEO_DRIVER_H

/* SDL with its video: the driver SDL_VIDEODRIVER names, else the first
 * that works in SDL's own order but for the text-terminal ones (caca,
 * aalib), which are used only when asked for. 0, or -1 with SDL's error
 * string set. */
int video_start(void);
/* Video, and SDL with it. */
void video_stop(void);

/* 1 when the driver shows a window's caption to the reader. The dummy
 * driver shows nothing at all; it counts as titled so that its frames stay
 * the designed ones. */
int video_driver_titled(const char *name);

#endif
