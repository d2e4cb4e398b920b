/* The viewer program: start-up, the command line, the flow of one book, the
 * page viewer and its caption, and the window icon. Everything but main()
 * lives in the lectov_app library so that tests can drive it in-process. */
#ifndef LECTOV_APP_H
#define LECTOV_APP_H

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

#include "text_engine/display_profile.h"

#define LECTOV_WIDTH DISPLAY_WIDTH
#define LECTOV_HEIGHT DISPLAY_HEIGHT
#define LECTOV_DEPTH DISPLAY_DEPTH

/* Display name of the book being shown; points into its argument string. */
extern const char *book_name;

/* Command line. */
int parse_color(const char *text, SDL_Color *color);
int color_value_valid(const char *text);
const char *base_name(const char *path);

/* Start-up, the argument loop and shut-down; main() is lectov_main(). */
Charactron *lectov_start(void);
void lectov_arguments(Charactron *ctx, int argc, char **argv);
void lectov_finish(Charactron *ctx);
int lectov_main(int argc, char **argv);

/* One book: open, map, paginate, view, release. */
void run_book(Charactron *ctx, const char *path);
/* The same, the book opened at its saved place when it has one. */
void run_book_resumed(Charactron *ctx, const char *path);

/* The page viewer. */
typedef struct ViewState {
    Sint32 page;  /* 1..count */
    Sint32 count; /* element 0 of the page table */
    int redraw;
} ViewState;

void view_book(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span);
int view_event(ViewState *view, const SDL_Event *event);
void set_caption(const char *format, ...);
void caption_repair(const char *text, char *out, size_t size);

/* The window icon: a complete 4-bit BMP file in read-only data. */
#define LECTOV_ICON_SIZE 630
#define LECTOV_ICON_BACKGROUND 13
typedef struct IconFile {
    Uint8 bytes[LECTOV_ICON_SIZE];
} IconFile;

extern const IconFile lectov_icon;

SDL_Surface *load_window_icon(void);
void set_window_icon(void);

#endif
