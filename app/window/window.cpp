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

static int window_titled(const Window *window) {
    char name[32];
    return !window->fullscreen && SDL_VideoDriverName(name, sizeof name) &&
           video_driver_titled(name);
}

/* The designed display, the off-screen one it is drawn on unless it is the
 * video surface itself; or with a font size none, the engine filling the
 * video surface. */
static int window_uses_offscreen(const Window *window) {
    SDL_Surface *video = SDL_GetVideoSurface();
    return !window->font_size && (window->fullscreen || window->scale != 1 || !video ||
                                  window->frame.w != video->w || window->frame.h != video->h);
}

/* The video surface's size for the mode: the screen, or the window's. */
static void window_video_size(Window *window, int *width, int *height) {
    if (!window->font_size)
        window->profile = display_profile_fitted(window->window_w / window->scale,
                                                 window->window_h / window->scale);
    if (!window->fullscreen) {
        *width = window->window_w;
        *height = window->window_h;
        return;
    }
    if (!window->font_size)
        window->shown = window_largest_scale(window);
    int frame_w = window->font_size ? window->window_w : window->profile.width * window->shown;
    int frame_h = window->font_size ? window->window_h : window->profile.height * window->shown;
    *width = window->screen_w > 0 ? window->screen_w : frame_w;
    *height = window->screen_h > 0 ? window->screen_h : frame_h;
}

/* An off-screen display of the frame's size in the video surface's format,
 * made anew when the frame's size changed. */
static int window_offscreen(Window *window, const SDL_Surface *video) {
    SDL_Surface *old = window->offscreen;
    if (old && old->w == window->profile.width && old->h == window->profile.height)
        return 0;
    const SDL_PixelFormat *f = video->format;
    SDL_Surface *made =
        SDL_CreateRGBSurface(SDL_SWSURFACE, window->profile.width, window->profile.height,
                             f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (!made)
        return -1;
    if (old)
        SDL_FreeSurface(old);
    window->offscreen = made;
    return 0;
}

/* The mode the window's fields ask for: the designed frame at its scale,
 * centred, or the whole surface of whole cells. */
static int window_mode(Window *window) {
    Uint32 flags = SDL_SWSURFACE | SDL_ANYFORMAT;
    int width, height;
    window->shown = window->scale;
    window_video_size(window, &width, &height);
    flags |= window->fullscreen ? SDL_FULLSCREEN : SDL_RESIZABLE;
    SDL_Surface *video = SDL_SetVideoMode(width, height, window->profile.depth, flags);
    if (!video)
        return -1;
    if (window->font_size) {
        window->shown = 1;
        window->profile.width = video->w;
        window->profile.height = video->h;
    }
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
    return window_uses_offscreen(window) ? window_offscreen(window, video) : 0;
}

int window_open(Window *window, const Settings *settings) {
    memset(window, 0, sizeof *window);
    window->profile = settings->display;
    window->scale = settings->scale;
    window->fullscreen = settings->fullscreen;
    window->font_size = settings->font_size;
    window->status = settings->status;
    window->window_w = settings->display.width * settings->scale;
    window->window_h = settings->display.height * settings->scale;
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

/* The engine's display, its size and the row for the caption. */
static SDL_Surface *window_engine_display(const Window *window) {
    SDL_Surface *display = window_display(window);
    return display ? display : SDL_GetVideoSurface();
}

static int window_status_row(const Window *window) {
    return window->font_size > 0 && window->line.enabled;
}

Charactron *window_open_engine(const Window *window, const Uint8 *font) {
    return charactron_open_sized(font, window_display(window), window->font_size,
                                 window_status_row(window));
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

/* The engine on the new mode's display: pointed at it where the grid is
 * the same (the designed display on the whole screen), else made anew. */
static int window_engine(Window *window, Charactron *ctx) {
    SDL_Surface *display = window_engine_display(window);
    int size = window->font_size, status = window_status_row(window);
    if (charactron_size(ctx) == size && !size && charactron_canvas(ctx)->w == display->w * 3 / 2 &&
        charactron_canvas(ctx)->h == display->h * 3 / 2) {
        charactron_set_display(ctx, display);
        return 0;
    }
    return charactron_regrid(ctx, display, size, status);
}

/* A mode that cannot be set leaves the window as it was, given back by
 * restore. */
static int window_change(Window *window, Charactron *ctx, const Window *was) {
    int result = window_mode(window);
    if (result != 0) {
        SDL_Surface *offscreen = window->offscreen;
        *window = *was;
        window->offscreen = offscreen;
        window_mode(window);
    }
    window_let_keys_go();
    if (window_engine(window, ctx) != 0 && result == 0)
        result = -1;
    return result;
}

int window_set_fullscreen(Window *window, Charactron *ctx, int fullscreen) {
    Window was = *window;
    window->fullscreen = fullscreen;
    return window_change(window, ctx, &was);
}

int window_resize(Window *window, Charactron *ctx, int width, int height) {
    if (window->fullscreen)
        return 0;
    Window was = *window;
    window->window_w = width < DISPLAY_MIN_SIDE ? DISPLAY_MIN_SIDE : width;
    window->window_h = height < DISPLAY_MIN_SIDE ? DISPLAY_MIN_SIDE : height;
    return window_change(window, ctx, &was);
}

int window_set_font_size(Window *window, Charactron *ctx, int font_size) {
    Window was = *window;
    window->font_size = font_size;
    return window_change(window, ctx, &was);
}

/* The designed cell is 2/3 of Unifont's at the window's scale: size n is
 * larger when 3n > 2 scale, smaller when 3n < 2 scale. */
int window_font_step(const Window *window, int step) {
    int size = window->font_size;
    if (!size)
        size = step > 0 ? 2 * window->scale / 3 + 1 : (2 * window->scale + 2) / 3 - 1;
    else
        size += step;
    if (size < 1)
        return window->font_size ? 1 : 0;
    return size > CHARACTRON_SIZE_MAX ? CHARACTRON_SIZE_MAX : size;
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

/* The status line's words (the caption, or more) and the notice over the
 * page, where they are due; 1 when either is. */
static int window_status(Window *window, Charactron *ctx, const char *caption, Uint32 now) {
    int carried = status_line_update(&window->line, caption, now);
    if (carried)
        status_line_draw(ctx, caption);
    const char *notice = status_line_notice_due(&window->line, now);
    if (notice)
        status_line_draw_notice(ctx, notice, carried);
    return carried || notice;
}

void window_caption_page(Window *window, Charactron *ctx, const char *caption) {
    window_caption_status(window, ctx, caption, caption);
}

void window_caption_status(Window *window, Charactron *ctx, const char *caption,
                           const char *status) {
    set_caption("%s", caption);
    window_status(window, ctx, status, SDL_GetTicks());
    window_present(window, ctx);
}

void window_notice(Window *window, const char *text, Uint32 now) {
    status_line_notice(&window->line, text, now);
}

void window_hold_caption(Window *window, int held) {
    window->line.held = held;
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
    Uint32 now = SDL_GetTicks();
    set_caption("%s", caption);
    int carried = status_line_update(&window->line, caption, now);
    if (!carried && !status_line_notice_due(&window->line, now))
        return;
    CharactronSaved saved;
    charactron_save(ctx, &saved);
    charactron_set_drawing(ctx, 1);
    charactron_clear(ctx);
    window_status(window, ctx, caption, now);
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
