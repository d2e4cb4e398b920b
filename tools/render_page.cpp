/* lectov_render: lays out and presents one page of a book as the viewer
 * shows it, without a screen, and saves the frame as a BMP file.
 *
 *   lectov_render [-fg RRGGBB] [-bg RRGGBB] [-page N] [-size WxH] [-reflow]
 *                 [-find TEXT | -find-back TEXT] book frame.bmp
 *   lectov_render -chapters [-size WxH] [-reflow] book
 *
 * Prints the book's page count on standard output. The frame is what the
 * window holds after the page is shown, 240 x 264 or the display size given
 * (text_engine/display_profile.h): golden images for the end-to-end tests,
 * and screenshots for the documentation. With -reflow the book is paginated
 * and shown with its hard-wrapped lines reflowed. With -find (-find-back),
 * the page shown is the one that the viewer's find forward (backward) from
 * page N reaches, with the match marked on it as the viewer marks it.
 * With -chapters, no frame: the book's contents on standard output, a line
 * each, "PAGE<TAB>LEVEL<TAB>TITLE", the page in the layout chosen. */
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/find/book_search.h"
#include "book/book_open.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

#include "text_engine/display_profile.h"

struct RenderOptions {
    const char *book;
    const char *frame;
    long page;
    DisplayProfile size;
    int reflow;
    int ink_given;
    int paper_given;
    SDL_Color ink;
    SDL_Color paper;
    const char *find;
    int direction;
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

static int render_usage(void) {
    fprintf(stderr,
            "usage: lectov_render [-fg RRGGBB] [-bg RRGGBB] [-page N] [-size WxH] [-reflow] "
            "[-find TEXT | -find-back TEXT] book frame.bmp\n"
            "       lectov_render -chapters [-size WxH] [-reflow] book\n");
    return -1;
}

static int render_parse_args(int argc, char **argv, RenderOptions *opt) {
    memset(opt, 0, sizeof *opt);
    opt->page = 1;
    opt->size = display_profile_default();
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        int bad;
        if (strcmp(argv[i], "-reflow") == 0) {
            opt->reflow = 1;
            i--;
            continue;
        }
        if (strcmp(argv[i], "-chapters") == 0) {
            opt->chapters = 1;
            i--;
            continue;
        }
        if (strcmp(argv[i], "-fg") == 0) {
            bad = render_parse_color(argv[i + 1], &opt->ink);
            opt->ink_given = 1;
        } else if (strcmp(argv[i], "-bg") == 0) {
            bad = render_parse_color(argv[i + 1], &opt->paper);
            opt->paper_given = 1;
        } else if (strcmp(argv[i], "-page") == 0) {
            bad = render_parse_page(argv[i + 1], &opt->page);
        } else if (strcmp(argv[i], "-size") == 0) {
            bad = display_profile_parse(argv[i + 1], &opt->size);
        } else if (strcmp(argv[i], "-find") == 0 || strcmp(argv[i], "-find-back") == 0) {
            opt->find = argv[i + 1];
            opt->direction = argv[i][5] ? FIND_BACKWARD : FIND_FORWARD;
            bad = 0;
        } else {
            return render_usage();
        }
        if (bad) {
            fprintf(stderr, "lectov_render: bad value \"%s\" for %s\n", argv[i + 1], argv[i]);
            return -1;
        }
    }
    if (argc - i != (opt->chapters ? 1 : 2))
        return render_usage();
    opt->book = argv[i];
    opt->frame = opt->chapters ? NULL : argv[i + 1];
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
        if (!opt->chapters)
            printf("%ld\n", job.pages);
        result = 0;
    }
    book_close(&book);
    return result;
}

static int render_frame(const RenderOptions *opt) {
    /* The dummy driver's own 16-bit video surface is 5-5-5, whose colours
     * round differently, so the frame is drawn on a 5-6-5 surface instead. */
    SDL_Surface *display = display_profile_surface(&opt->size);
    if (!display) {
        fprintf(stderr, "lectov_render: no display surface: %s\n", SDL_GetError());
        return -1;
    }
    int result = -1;
    Charactron *ctx = charactron_open(open_default_font(), display);
    if (!ctx) {
        fprintf(stderr, "lectov_render: can't open the text engine\n");
    } else {
        if (opt->ink_given)
            charactron_setcolor(ctx, 1, opt->ink);
        if (opt->paper_given)
            charactron_setcolor(ctx, 0, opt->paper);
        result = render_show_page(ctx, opt);
        if (result == 0 && opt->frame && SDL_SaveBMP(display, opt->frame) < 0) {
            fprintf(stderr, "lectov_render: can't save %s: %s\n", opt->frame, SDL_GetError());
            result = -1;
        }
    }
    charactron_free(ctx);
    SDL_FreeSurface(display);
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
