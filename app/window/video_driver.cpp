/* SDL's video brought up, and the drivers that show a caption
 * (video_driver.h). */
#include "app/window/video_driver.h"

#include <SDL.h>
#include <stdlib.h>
#include <strings.h>

/* SDL 1.2's drivers in the order it tries them, without the ones that draw
 * in a text terminal and the dummy one, which it takes only when asked. */
static const char *const VIDEO_DRIVERS[] = {
    "x11",     "dga",     "nanox",   "ipod",   "qtopia",  "wscons",   "fbcon",  "directfb",
    "ps2gs",   "ps3",     "ggi",     "vgl",    "svgalib", "gapi",     "windib", "directx",
    "bwindow", "toolbox", "DSp",     "Quartz", "CGX",     "photon",   "epoc",   "xbios",
    "gem",     "picogui", "dcvideo", "nds",    "riscos",  "os2fslib",
};

static const char *const TITLED_DRIVERS[] = {
    "x11",    "nanox", "windib", "directx",  "bwindow", "toolbox",
    "Quartz", "CGX",   "photon", "os2fslib", "dummy",
};

int video_start(void) {
    const char *asked = getenv("SDL_VIDEODRIVER");
    if (asked && asked[0])
        return SDL_Init(SDL_INIT_VIDEO);
    if (SDL_Init(0) < 0)
        return -1;
    for (const char *driver : VIDEO_DRIVERS)
        if (SDL_VideoInit(driver, 0) == 0)
            return 0;
    SDL_Quit();
    SDL_SetError("No available video device");
    return -1;
}

/* Video brought up by name is not among the subsystems SDL_Quit ends. */
void video_stop(void) {
    SDL_VideoQuit();
    SDL_Quit();
}

int video_driver_titled(const char *name) {
    for (const char *driver : TITLED_DRIVERS)
        if (strcasecmp(driver, name) == 0)
            return 1;
    return 0;
}
