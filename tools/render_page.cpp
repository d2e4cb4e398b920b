/* lectov_render: lays out and presents one page of a book as the viewer
 * shows it, without a screen, and saves the frame as a BMP file.
 *
 *   lectov_render [-fg RRGGBB] [-bg RRGGBB] [-page N] [-size WxH] [-font-size N]
 *                 [-reflow] [-find TEXT | -find-back TEXT] book frame.bmp
 *   lectov_render -text [-page N] [-size WxH] [-font-size N] [-reflow] [-find TEXT] book
 *   lectov_render -chapters [-size WxH] [-font-size N] [-reflow] book
 *
 * Prints the book's page count on standard output; with -text, the lines of
 * the page instead of a frame: UTF-8, one line per grid row, trailing spaces
 * trimmed. The frame is what the window holds after the page is shown,
 * 240 x 264 or the display size given (text_engine/display_profile.h):
 * golden images for the end-to-end tests, and screenshots for the
 * documentation. With -font-size N the page is Unifont's own cells at N x N
 * pixels each, as many as the size holds, in its middle; without it, a size
 * wider than the designed grid goes shows the widest designed page in its
 * middle, as a window of that size does. With -reflow the book is paginated
 * and shown with its hard-wrapped lines reflowed. With -find (-find-back),
 * the page shown is the one that the viewer's find forward (backward) from
 * page N reaches, with the match marked on it as the viewer marks it. With
 * -chapters, no frame: the book's contents on standard output, a line each,
 * "PAGE<TAB>LEVEL<TAB>TITLE", the page in the layout chosen. */
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/find/book_search.h"
#include "book/book_open.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

#include "text_engine/display_profile.h"
#include "tools/page_text.h"

struct RenderOptions {
    const char *book;
    const char *frame;
    long page;
    DisplayProfile size;
    int font_size; /* 0: the designed 2/3 picture */
    int reflow;
    int ink_given;
    int paper_given;
    SDL_Color ink;
    SDL_Color paper;
    const char *find;
    int direction;
    int text;
    int chapters;
};

static int render_parse_color(const char *text, SDL_Color *color) {
    unsigned char r, g, b;
    if (sscanf(text, "%02hhx%02hhx%02hhx", &r, &g, &b) != 3)
        return -1;
    color->r = r;
    color->g = g;
    color->b = b;
    color->unused = 0;
    return 0;
}

static int render_parse_page(const char *text, long *page) {
    char *rest;
    long n = strtol(text, &rest, 10);
    if (rest == text || *rest != '\0' || n < 1)
        return -1;
    *page = n;
    return 0;
}

static int render_parse_font_size(const char *text, int *size) {
    char *rest;
    long n = strtol(text, &rest, 10);
    if (rest == text || *rest != '\0' || n < 1 || n > CHARACTRON_SIZE_MAX)
        return -1;
    *size = (int)n;
    return 0;
}

static int render_usage(void) {
    fprintf(stderr,
            "usage: lectov_render [-fg RRGGBB] [-bg RRGGBB] [-page N] [-size WxH] [-font-size N] "
            "[-reflow] [-find TEXT | -find-back TEXT] book frame.bmp\n"
            "       lectov_render -text [-page N] [-size WxH] [-font-size N] [-reflow] "
            "[-find TEXT | -find-back TEXT] book\n"
            "       lectov_render -chapters [-size WxH] [-font-size N] [-reflow] book\n");
    return -1;
}

/* An option: its name, whether a value follows it, and what it sets; the
 * handler returns -1 for a bad value. */
typedef struct RenderOption {
    const char *name;
    int takes_value;
    int (*take)(RenderOptions *opt, const char *name, const char *value);
} RenderOption;

static int render_take_reflow(RenderOptions *opt, const char *, const char *) {
    opt->reflow = 1;
    return 0;
}

static int render_take_text(RenderOptions *opt, const char *, const char *) {
    opt->text = 1;
    return 0;
}

static int render_take_chapters(RenderOptions *opt, const char *, const char *) {
    opt->chapters = 1;
    return 0;
}

static int render_take_color(RenderOptions *opt, const char *name, const char *value) {
    if (strcmp(name, "-fg") == 0) {
        opt->ink_given = 1;
        return render_parse_color(value, &opt->ink);
    }
    opt->paper_given = 1;
    return render_parse_color(value, &opt->paper);
}

static int render_take_page(RenderOptions *opt, const char *, const char *value) {
    return render_parse_page(value, &opt->page);
}

static int render_take_size(RenderOptions *opt, const char *, const char *value) {
    return display_profile_parse_window(value, &opt->size);
}

static int render_take_font_size(RenderOptions *opt, const char *, const char *value) {
    return render_parse_font_size(value, &opt->font_size);
}

static int render_take_find(RenderOptions *opt, const char *name, const char *value) {
    opt->find = value;
    opt->direction = name[5] ? FIND_BACKWARD : FIND_FORWARD;
    return 0;
}

static const RenderOption RENDER_OPTIONS[] = {
    {"-reflow", 0, render_take_reflow},     {"-text", 0, render_take_text},
    {"-fg", 1, render_take_color},          {"-bg", 1, render_take_color},
    {"-page", 1, render_take_page},         {"-size", 1, render_take_size},
    {"-find", 1, render_take_find},         {"-find-back", 1, render_take_find},
    {"-chapters", 0, render_take_chapters}, {"-font-size", 1, render_take_font_size},
};

static const RenderOption *render_option(const char *name) {
    for (size_t k = 0; k < sizeof RENDER_OPTIONS / sizeof RENDER_OPTIONS[0]; k++)
        if (strcmp(RENDER_OPTIONS[k].name, name) == 0)
            return &RENDER_OPTIONS[k];
    return NULL;
}

static int render_parse_args(int argc, char **argv, RenderOptions *opt) {
    memset(opt, 0, sizeof *opt);
    opt->page = 1;
    opt->size = display_profile_default();
    int i = 1;
    while (i < argc && argv[i][0] == '-' && argv[i][1] != '\0') {
        const RenderOption *option = render_option(argv[i]);
        if (option == NULL || (option->takes_value && i + 1 >= argc))
            return render_usage();
        const char *value = option->takes_value ? argv[i + 1] : NULL;
        if (option->take(opt, argv[i], value) < 0) {
            fprintf(stderr, "lectov_render: bad value \"%s\" for %s\n", value, argv[i]);
            return -1;
        }
        i += 1 + option->takes_value;
    }
    int frameless = opt->text || opt->chapters;
    if (argc - i != (frameless ? 1 : 2))
        return render_usage();
    opt->book = argv[i];
    opt->frame = frameless ? NULL : argv[i + 1];
    return 0;
}

/* One page shown, and the page count of the table it was shown from. */
typedef struct RenderJob {
    const RenderOptions *opt;
    long pages;
    int shown;
} RenderJob;

static void render_chapters(const Book *book, const Sint32 *pages) {
    char title[CHAPTER_TITLE_MOST + 1];
    for (Sint32 i = 0; i < book->chapters.count; i++) {
        chapters_title(&book->chapters, i, book->text, title, sizeof title);
        printf("%ld\t%d\t%s\n", (long)chapters_page(&book->chapters, i, pages),
               book->chapters.list[i].level, title);
    }
}

/* With reflow the book's soft breaks are measured and it is paginated again
 * with them; the designed table of book_open is not used then. */
static void render_layout(Charactron *ctx, Book *book, void *arg) {
    RenderJob *job = (RenderJob *)arg;
    ReflowBreaks *breaks = NULL;
    Sint32 *pages = book->pages;
    if (job->opt->reflow) {
        breaks = reflow_measure(ctx, book->text, NULL, NULL);
        pages = breaks ? paginate_reflow(ctx, book->text, breaks, NULL, NULL) : NULL;
        if (pages == NULL) {
            fprintf(stderr, "lectov_render: can't reflow %s\n", job->opt->book);
            reflow_free(breaks);
            return;
        }
    }
    job->pages = pages[0];
    if (job->opt->chapters) {
        render_chapters(book, pages);
        job->shown = 1;
    } else if (job->opt->page > pages[0]) {
        fprintf(stderr, "lectov_render: %s has %ld pages, not %ld\n", job->opt->book,
                (long)pages[0], job->opt->page);
    } else {
        Sint32 page = (Sint32)job->opt->page;
        FindMatch match;
        int found = job->opt->find && find_match_in_book(pages, book->text, page, job->opt->find,
                                                         job->opt->direction, &match);
        if (found)
            page = page_of_offset(pages, match.start);
        Sint32 start = pages[page];
        layout_page_reflow(ctx, book->text, &start, NULL, breaks);
        if (found)
            find_highlight(ctx, book->text, pages, page, breaks, &match);
        charactron_present(ctx);
        job->shown = 1;
    }
    if (pages != book->pages)
        free(pages);
    reflow_free(breaks);
}

/* Shows page opt->page on ctx as the viewer does: layout from the page's
 * recorded start with no end, then the scaled canvas onto the display. The
 * book is opened as the viewer opens it, so it is decoded the same way. */
static int render_show_page(Charactron *ctx, const RenderOptions *opt) {
    Book book;
    if (book_open(&book, ctx, opt->book, NULL, NULL) < 0) {
        fprintf(stderr, "lectov_render: can't show %s\n", opt->book);
        return -1;
    }
    int result = -1;
    RenderJob job = {opt, 0, 0};
    if (book_guarded_run(&book, ctx, render_layout, &job) == 0 && job.shown) {
        if (opt->text)
            page_text_print(ctx, stdout);
        else if (!opt->chapters)
            printf("%ld\n", job.pages);
        result = 0;
    }
    book_close(&book);
    return result;
}

/* The designed page of a display too wide for its grid, in the middle of
 * the frame on the paper, as the window shows it. */
static int render_compose(SDL_Surface *page, SDL_Surface *frame, SDL_Color paper) {
    SDL_FillRect(frame, NULL, SDL_MapRGB(frame->format, paper.r, paper.g, paper.b));
    SDL_Rect at = {(Sint16)((frame->w - page->w) / 2), (Sint16)((frame->h - page->h) / 2), 0, 0};
    return SDL_BlitSurface(page, NULL, frame, &at);
}

static int render_frame(const RenderOptions *opt) {
    /* The dummy driver's own 16-bit video surface is 5-5-5, whose colours
     * round differently, so the frame is drawn on a 5-6-5 surface instead. */
    DisplayProfile page = opt->size;
    if (!opt->font_size)
        page = display_profile_fitted(opt->size.width, opt->size.height);
    SDL_Surface *frame = display_profile_surface(&opt->size);
    SDL_Surface *display = page.width == opt->size.width && page.height == opt->size.height
                               ? frame
                               : display_profile_surface(&page);
    if (!frame || !display) {
        fprintf(stderr, "lectov_render: no display surface: %s\n", SDL_GetError());
        return -1;
    }
    int result = -1;
    const Uint8 *font = open_default_font();
    Uint8 *text_font = opt->text && font ? page_text_font(font) : NULL;
    Charactron *ctx =
        font && (!opt->text || text_font)
            ? charactron_open_sized(opt->text ? text_font : font, display, opt->font_size, 0)
            : NULL;
    if (!ctx) {
        fprintf(stderr, "lectov_render: can't open the text engine\n");
    } else {
        if (opt->ink_given)
            charactron_setcolor(ctx, 1, opt->ink);
        if (opt->paper_given)
            charactron_setcolor(ctx, 0, opt->paper);
        if (opt->text)
            page_text_colors(ctx);
        result = render_show_page(ctx, opt);
        if (result == 0 && display != frame)
            result = render_compose(display, frame, charactron_getcolor(ctx, 0));
        if (result == 0 && opt->frame && SDL_SaveBMP(frame, opt->frame) < 0) {
            fprintf(stderr, "lectov_render: can't save %s: %s\n", opt->frame, SDL_GetError());
            result = -1;
        }
    }
    charactron_free(ctx);
    free(text_font);
    if (display != frame)
        SDL_FreeSurface(display);
    SDL_FreeSurface(frame);
    return result;
}

int main(int argc, char **argv) {
    RenderOptions opt;
    if (render_parse_args(argc, argv, &opt) < 0)
        return 1;
    static char dummy_driver[] = "SDL_VIDEODRIVER=dummy";
    SDL_putenv(dummy_driver);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "lectov_render: can't init SDL: %s\n", SDL_GetError());
        return 1;
    }
    int result = render_frame(&opt);
    SDL_Quit();
    return result < 0 ? 1 : 0;
}
