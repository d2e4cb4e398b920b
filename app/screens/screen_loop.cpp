/* The program's one loop over the stack of screens (screen_loop.h). */
#include "app/screens/screen_loop.h"

#include "app/bindings/bindings.h"
#include "app/input/input_event.h"
#include "platform/os.h"

void screens_quit(Program *program) {
    program->quit = 1;
}

int screens_open(Program *program, Screen *screen) {
    if (screens_push(&program->screens, screen) == 0)
        return 0;
    screen->calls->leave(screen, program);
    return -1;
}

/* The lowest screen that is done, or -1; all of them when the program
 * quits. */
static int screens_lowest_done(const Program *program) {
    const ScreenStack *stack = &program->screens;
    if (program->quit)
        return stack->count > 0 ? 0 : -1;
    for (int i = 0; i < stack->count; i++)
        if (stack->screens[i]->done)
            return i;
    return -1;
}

/* The screen uncovered may find itself done (a library left by a quit
 * signal while its book was read), so the lowest is looked for again. */
void screens_settle(Program *program) {
    ScreenStack *stack = &program->screens;
    while (screens_lowest_done(program) >= 0) {
        Screen *top = stack->screens[--stack->count];
        top->calls->leave(top, program);
        Screen *under = screens_top(stack);
        if (!under)
            break;
        under->redraw = 1;
        if (under->calls->back)
            under->calls->back(under, program);
    }
}

/* A screen whose book changed on disk is left with those over it before
 * the next frame; 1 when any was. */
static int screens_gone(Program *program) {
    ScreenStack *stack = &program->screens;
    for (int i = 0; i < stack->count; i++) {
        Screen *screen = stack->screens[i];
        if (screen->calls->gone && screen->calls->gone(screen, program)) {
            screen->done = 1;
            screens_settle(program);
            return 1;
        }
    }
    return 0;
}

/* After the window changed: each screen lays itself out again. */
static void screens_resize(Program *program) {
    ScreenStack *stack = &program->screens;
    for (int i = 0; i < stack->count; i++) {
        Screen *screen = stack->screens[i];
        screen->redraw = 1;
        if (screen->calls->resize)
            screen->calls->resize(screen, program);
    }
}

/* The window resized by the reader, to the last size queued: a drag sends
 * many. */
static void screens_window_resized(Program *program, const SDL_Event *event) {
    SDL_Event later;
    int width = event->resize.w, height = event->resize.h;
    while (SDL_PeepEvents(&later, 1, SDL_GETEVENT, SDL_VIDEORESIZEMASK) > 0) {
        width = later.resize.w;
        height = later.resize.h;
    }
    Window *window = &program->window;
    if (!window->fullscreen && (width != window->window_w || height != window->window_h) &&
        window_resize(window, program->ctx, width, height) == 0)
        window->changed = 1;
    screens_resize(program);
}

/* Another font size, the book laid out again for its grid. The action is
 * the loop's alone: the screen on top would take the character its key
 * types (=, +, -, 0) for text. 1 when action is one of them. */
static int screens_font(Program *program, int action) {
    Window *window = &program->window;
    int size;
    if (action == ACTION_FONT_LARGER)
        size = window_font_step(window, 1);
    else if (action == ACTION_FONT_SMALLER)
        size = window_font_step(window, -1);
    else if (action == ACTION_FONT_DESIGNED)
        size = 0;
    else
        return 0;
    if (size != window->font_size && window_set_font_size(window, program->ctx, size) == 0)
        window->changed = 1;
    screens_resize(program);
    return 1;
}

void screens_event(Program *program, const SDL_Event *event) {
    Screen *top = screens_top(&program->screens);
    Input input;
    if (top && event->type == SDL_VIDEORESIZE) {
        screens_window_resized(program, event);
        screens_settle(program);
        return;
    }
    if (!top || !input_read(top->input, &program->window, event, &input))
        return;
    int action = bindings_find(&program->settings.bindings, top->rows, &input);
    if (screens_font(program, action)) {
        screens_settle(program);
        return;
    }
    top->calls->act(top, program, action, &input);
    if (action == ACTION_FULLSCREEN) {
        if (window_set_fullscreen(&program->window, program->ctx, !program->window.fullscreen) == 0)
            program->window.changed = 1;
        screens_resize(program);
    } else if (action == ACTION_QUIT) {
        screens_quit(program);
    }
    screens_settle(program);
}

void screens_show(Program *program) {
    Screen *top = screens_top(&program->screens);
    if (!top)
        return;
    top->redraw = 0;
    top->calls->show(top, program);
    /* A book whose file failed under the frame is done. */
    screens_settle(program);
}

/* While no input waits, every screen on the stack does its own work. */
static void screens_idle(Program *program, Uint32 now) {
    ScreenStack *stack = &program->screens;
    for (int i = stack->count - 1; i >= 0; i--) {
        Screen *screen = stack->screens[i];
        if (screen->calls->idle)
            screen->calls->idle(screen, program, now);
    }
}

/* SDL_WaitEvent as SDL 1.2 has it, polling every 10 ms, with a look at the
 * quit signals and at the caption drawn in the window between polls: 1 for
 * an event, 0 once a quit signal has arrived, 2 when the frame is to be
 * shown again without the caption. The screens are given their idle time
 * only while no input waits, so that it never comes between an input and
 * its frame. */
static int screens_wait(Program *program, SDL_Event *event) {
    while (!os_quit_requested()) {
        if (SDL_PollEvent(event))
            return 1;
        if (window_caption_expired(&program->window, SDL_GetTicks()))
            return 2;
        screens_idle(program, SDL_GetTicks());
        SDL_Delay(10);
    }
    return 0;
}

/* SDL translates a key into what it types as it queues the key, so the
 * translation is on from the first frame of a screen. A quit signal ends
 * the run as quitting does, once the screen it came in is left. */
void screens_run(Program *program, ScreenFeed feed, void *arg) {
    SDL_Event event;
    int translated = SDL_EnableUNICODE(-1);
    int again = 0;

    for (;;) {
        Screen *top = screens_top(&program->screens);
        if (!top) {
            SDL_EnableUNICODE(translated);
            if (program->quit || os_quit_requested() || !feed || !feed(program, arg))
                break;
            again = 0;
            continue;
        }
        SDL_EnableUNICODE(1);
        if (top->redraw || again) {
            top->redraw = 0;
            if (screens_gone(program))
                continue;
            screens_show(program);
            if (screens_top(&program->screens) != top)
                continue;
        }
        int waited = screens_wait(program, &event);
        again = waited == 2;
        if (waited == 0) {
            screens_quit(program);
            screens_settle(program);
        } else if (waited == 1) {
            screens_event(program, &event);
        }
    }
    SDL_EnableUNICODE(translated);
}
