/* The window: its mode, the frame shown at its scale, the caption drawn in
 * it (window.h). */
#include "app/window/window.h"

#include <string.h>

#include "app/window/caption.h"
#include "app/window/scale_blit.h"
#include "app/window/video_driver.h"

static int window_largest_scale(const Window *window) {
    if (window->screen_w <= 0 || window->screen_h <= 0)
        return window->scale;
    int across = window->screen_w / window->profile.width;
    int down = window->screen_h / window->profile.height;
    int scale = across < down ? across : down;
    return scale < 1 ? 1 : scale;
}

static int window_uses_offscreen(const Window *window) {
    return window->fullscreen || window->scale != 1;
}

static int window_titled(const Window *window) {
    char name[32];
    return !window->fullscreen && SDL_VideoDriverName(name, sizeof name) &&
           video_driver_titled(name);
}

/* The designed mode at scale 1; the frame scaled, or the whole screen. */
static int window_mode(Window *window) {
    Uint32 flags = SDL_SWSURFACE | SDL_ANYFORMAT;
    int width, height;
    if (window->fullscreen) {
        window->shown = window_largest_scale(window);
        width = window->screen_w > 0 ? window->screen_w : window->profile.width * window->shown;
        height = window->screen_h > 0 ? window->screen_h : window->profile.height * window->shown;
        flags |= SDL_FULLSCREEN;
    } else {
        window->shown = window->scale;
        width = window->profile.width * window->scale;
        height = window->profile.height * window->scale;
    }
    SDL_Surface *video = SDL_SetVideoMode(width, height, window->profile.depth, flags);
    if (!video)
        return -1;
    window->frame.w = (Uint16)(window->profile.width * window->shown);
    window->frame.h = (Uint16)(window->profile.height * window->shown);
    window->frame.x = (Sint16)((video->w - window->frame.w) / 2);
    window->frame.y = (Sint16)((video->h - window->frame.h) / 2);
    window->bordered = 0;
    /* A caption drawn in the window is drawn again in the new mode, which
     * may have just hidden the title bar. */
    window->line.caption[0] = '\0';
    window->line.enabled =
        window->status == STATUS_ON || (window->status == STATUS_AUTO && !window_titled(window));
    window->line.never = window->status == STATUS_OFF;
    if (window_uses_offscreen(window) && !window->offscreen) {
        const SDL_PixelFormat *f = video->format;
        window->offscreen =
            SDL_CreateRGBSurface(SDL_SWSURFACE, window->profile.width, window->profile.height,
                                 f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
        if (!window->offscreen)
            return -1;
    }
    return 0;
}

int window_open(Window *window, const Settings *settings) {
    memset(window, 0, sizeof *window);
    window->profile = settings->display;
    window->scale = settings->scale;
    window->fullscreen = settings->fullscreen;
    window->status = settings->status;
    /* Before the first mode SDL tells the size of the screen itself. */
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (info) {
        window->screen_w = info->current_w;
        window->screen_h = info->current_h;
    }
    return window_mode(window);
}

void window_close(Window *window) {
    if (window->offscreen)
        SDL_FreeSurface(window->offscreen);
    window->offscreen = NULL;
}

SDL_Surface *window_display(const Window *window) {
    return window_uses_offscreen(window) ? window->offscreen : NULL;
}

/* SDL 1.2 takes every key up when it sets a mode, and on X11 then asks the
 * server which keys are down and afterwards drops the events queued in the
 * meantime (its shared-memory check syncs with discard). The release of the
 * key that asked for the mode is often among them: SDL keeps that key down
 * and drops its next press as no change. The keys that are not modifiers are
 * let go, as SDL does itself when it first maps the window; a key still held
 * is not repeated across a mode anyway, and its release then changes nothing. */
static void window_let_keys_go(void) {
    int count = 0;
    Uint8 *keys = SDL_GetKeyState(&count);
    for (int key = 0; key < count; key++)
        if (key < SDLK_NUMLOCK || key > SDLK_COMPOSE)
            keys[key] = SDL_RELEASED;
}

int window_set_fullscreen(Window *window, Charactron *ctx, int fullscreen) {
    int was = window->fullscreen;
    window->fullscreen = fullscreen;
    int result = window_mode(window);
    if (result != 0) {
        window->fullscreen = was;
        window_mode(window);
    }
    window_let_keys_go();
    SDL_Surface *display = window_display(window);
    charactron_set_display(ctx, display ? display : SDL_GetVideoSurface());
    return result;
}

/* The borders are filled again only when the paper changes or the mode is
 * new, not on every page. */
static void window_borders(Window *window, const Charactron *ctx, SDL_Surface *video) {
    if (window->frame.x <= 0 && window->frame.y <= 0 && window->frame.w >= video->w &&
        window->frame.h >= video->h)
        return;
    SDL_Color paper = charactron_getcolor(ctx, 0);
    Uint32 pixel = SDL_MapRGB(video->format, paper.r, paper.g, paper.b);
    if (window->bordered && pixel == window->border_pixel)
        return;
    SDL_FillRect(video, NULL, pixel);
    window->bordered = 1;
    window->border_pixel = pixel;
}

void window_present(Window *window, Charactron *ctx) {
    SDL_Surface *video = SDL_GetVideoSurface();
    charactron_present(ctx);
    if (window_display(window)) {
        window_borders(window, ctx, video);
        scale_blit(window->offscreen, video, window->frame.x, window->frame.y, window->shown);
    }
    SDL_Flip(video);
}

void window_caption_page(Window *window, Charactron *ctx, const char *caption) {
    window_caption_status(window, ctx, caption, caption);
}

void window_caption_status(Window *window, Charactron *ctx, const char *caption,
                           const char *status) {
    set_caption("%s", caption);
    if (status_line_update(&window->line, status, SDL_GetTicks()))
        status_line_draw(ctx, status);
    window_present(window, ctx);
}

void window_show(Window *window, Charactron *ctx, const SDL_MemSpan *span, Sint32 start,
                 const char *caption) {
    layout_page(ctx, span, &start, NULL);
    window_caption_page(window, ctx, caption);
}

/* A poll of pagination comes between two pages, measured with drawing off;
 * the next page starts from a clear, so only the flags and the cursor need
 * to be put back. */
void window_show_caption(Window *window, Charactron *ctx, const char *caption) {
    set_caption("%s", caption);
    if (!status_line_update(&window->line, caption, SDL_GetTicks()))
        return;
    CharactronSaved saved;
    charactron_save(ctx, &saved);
    charactron_set_drawing(ctx, 1);
    charactron_clear(ctx);
    status_line_draw(ctx, caption);
    window_present(window, ctx);
    charactron_restore(ctx, &saved);
}

int window_caption_expired(const Window *window, Uint32 now) {
    return status_line_expired(&window->line, now);
}

static int window_floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void window_frame_point(const Window *window, int x, int y, int *frame_x, int *frame_y) {
    if (!window_display(window)) {
        *frame_x = x;
        *frame_y = y;
        return;
    }
    *frame_x = window_floor_div(x - window->frame.x, window->shown);
    *frame_y = window_floor_div(y - window->frame.y, window->shown);
}
