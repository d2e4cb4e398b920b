// One page turn of the viewer, in three phases that the instruction counters
// count apart: laying out and drawing the page from its start (drawing on, no
// end), the 2/3 smoothing scale onto the video surface, and the flip; and,
// before it, the book's pagination. Run it under
//     valgrind --tool=callgrind --collect-atstart=no page_turn [book]
// (bench/page-turn-callgrind does): each phase is collected alone and dumped
// under its own name; or under qemu with bench/qemu_insn_count.c as plugin
// (bench/page-turn-qemu does), which counts between the phases' marks (see
// bench/phase_marks.h). Without either it runs the same turn uncounted.
//
// The book (War and Peace from the shared books by default) is mapped and
// paginated as the program does; the turn shows the page in its middle,
// after one turn to the page before it, so that one-time set-up (the blit
// mappings between the surfaces, the present's tables) is not counted as a
// turn. Without the shared books, --generate english or --generate chinese
// makes up a book of that kind instead, and --generate wide one of distinct
// wide glyphs, no two the same on a page. --size WxH shows it on a display of
// that size (text_engine/display_profile.h) instead of the handheld's. With
// --scale N the window is N times larger, as lectov -scale N makes it: the
// page is presented onto an off-screen display and copied up by the
// program's scale_blit, a phase of its own. With --font-size N the page is
// Unifont's own cells at N x N pixels, as many as a window of the size given
// holds (as lectov -size WxH -font-size N shows it), presented straight onto
// the video surface.
// With --reflow the book's soft breaks are measured first (a phase of its
// own) and the book is paginated and the page laid out with them:
//     page_turn [--size WxH] [--font-size N] [--scale N] [--reflow]
//               [book | --generate english|chinese|wide]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include <SDL.h>

#include "app/window/scale_blit.h"
#include "bench/phase_marks.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"
#include "text_engine/plain_masks.h"
#include "text_engine/present_two_thirds.h"
#include "text_engine/present_whole.h"
#include "text_engine/vector_kinds.h"

namespace {

enum { PHASE_PAGINATE, PHASE_LAYOUT, PHASE_PRESENT, PHASE_FLIP, PHASE_SCALE, PHASE_REFLOW };

int scale = 1;

void turn(Charactron *ctx, const SDL_MemSpan *span, const ReflowBreaks *breaks, Sint32 start,
          bool counted) {
    if (counted)
        phase_begin(PHASE_LAYOUT);
    layout_page_reflow(ctx, span, &start, NULL, breaks);
    if (counted) {
        phase_end(PHASE_LAYOUT, "layout_page");
        phase_begin(PHASE_PRESENT);
    }
    charactron_present(ctx);
    if (counted)
        phase_end(PHASE_PRESENT, "charactron_present");
    if (scale > 1) {
        if (counted)
            phase_begin(PHASE_SCALE);
        scale_blit(ctx->display, SDL_GetVideoSurface(), 0, 0, scale);
        if (counted)
            phase_end(PHASE_SCALE, "scale_blit");
    }
    if (counted)
        phase_begin(PHASE_FLIP);
    SDL_Flip(SDL_GetVideoSurface());
    if (counted)
        phase_end(PHASE_FLIP, "SDL_Flip");
}

// A fixed pseudo-random sequence, the same on every machine.
unsigned next_random(unsigned *state) {
    *state = *state * 1103515245u + 12345u;
    return *state >> 16;
}

void put_utf8(std::string *text, unsigned cp) {
    *text += (char)(0xE0 | (cp >> 12));
    *text += (char)(0x80 | ((cp >> 6) & 0x3F));
    *text += (char)(0x80 | (cp & 0x3F));
}

// Han characters one after another, no two the same within 0x51A6 of them:
// a stride prime to the block's size walks all of it.
std::string made_up_wide_glyphs() {
    std::string text;
    for (unsigned i = 0; text.size() < 400000; ++i)
        put_utf8(&text, 0x4E00 + (i * 7919u) % 0x51A6);
    return text;
}

// Prose of short English words, or Han characters with the quotation marks
// and the wide punctuation of Chinese prose; paragraphs now and then.
std::string made_up_book(bool chinese) {
    static const char *const WORDS[] = {"the", "of",   "and",  "a",      "to",     "in",
                                        "he",  "said", "that", "Prince", "Pierre", "was"};
    static const char *const MARKS[] = {"\xEF\xBC\x8C", "\xE3\x80\x82", "\xE2\x80\x9C",
                                        "\xE2\x80\x9D", "\xEF\xBC\x9A"};
    unsigned state = 1;
    std::string text;
    while (text.size() < 400000) {
        unsigned r = next_random(&state);
        if (r % 50 == 0) {
            text += "\n";
        } else if (!chinese) {
            text += WORDS[r % 12];
            text += ' ';
        } else if (r % 9 == 0) {
            text += MARKS[r % 5];
        } else {
            put_utf8(&text, 0x4E00 + next_random(&state) % 0x51A6);
        }
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    DisplayProfile profile = display_profile_default();
    const char *size = NULL;
    int font_size = 0;
    if (argc > 2 && strcmp(argv[1], "--size") == 0) {
        size = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc > 2 && strcmp(argv[1], "--font-size") == 0) {
        font_size = atoi(argv[2]);
        if (font_size < 1 || font_size > CHARACTRON_SIZE_MAX) {
            fprintf(stderr, "--font-size %s: not 1 to %d\n", argv[2], CHARACTRON_SIZE_MAX);
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    if (size && (font_size ? display_profile_parse_window(size, &profile)
                           : display_profile_parse(size, &profile)) < 0) {
        fprintf(stderr, "--size %s: not a display size the engine takes\n", size);
        return 2;
    }
    if (argc > 2 && strcmp(argv[1], "--scale") == 0) {
        scale = atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    bool reflow = argc > 1 && strcmp(argv[1], "--reflow") == 0;
    if (reflow) {
        argv++;
        argc--;
    }
    std::string book = argc > 1 ? argv[1] : LECTOV_SHARED_BOOKS "/war-and-peace.txt";
    std::string made_up;
    if (argc > 2 && strcmp(argv[1], "--generate") == 0) {
        made_up = strcmp(argv[2], "wide") == 0 ? made_up_wide_glyphs()
                                               : made_up_book(strcmp(argv[2], "chinese") == 0);
        book = std::string("made-up ") + argv[2];
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Surface *video = SDL_SetVideoMode(profile.width * scale, profile.height * scale,
                                          profile.depth, SDL_SWSURFACE | SDL_ANYFORMAT);
    if (!video) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 2;
    }
    const SDL_PixelFormat *f = video->format;
    SDL_Surface *offscreen =
        scale > 1 ? SDL_CreateRGBSurface(SDL_SWSURFACE, profile.width, profile.height,
                                         f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask)
                  : NULL;
    const Uint8 *font = open_default_font();
    Charactron *ctx = font ? charactron_open_sized(font, offscreen, font_size, 0) : NULL;
    if (ctx == NULL) {
        fprintf(stderr, "no grid: the build's unifont.bin is missing\n");
        return 2;
    }
    SDL_MemSpan text = {};
    SDL_MemSpan *span = &text;
    if (made_up.empty()) {
        span = SDL_mmap_mapfile(book.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    } else {
        text.data = (Uint8 *)&made_up[0];
        text.length = (Sint32)made_up.size();
    }
    if (span == NULL) {
        fprintf(stderr, "%s: %s\n", book.c_str(), SDL_GetError());
        return 3;
    }
    ReflowBreaks *breaks = NULL;
    if (reflow) {
        phase_begin(PHASE_REFLOW);
        breaks = reflow_measure(ctx, span, NULL, NULL);
        phase_end(PHASE_REFLOW, "reflow_measure");
        if (breaks == NULL) {
            fprintf(stderr, "%s: no memory for the soft breaks\n", book.c_str());
            return 3;
        }
    }
    phase_begin(PHASE_PAGINATE);
    Sint32 *pages = paginate_reflow(ctx, span, breaks, NULL, NULL);
    phase_end(PHASE_PAGINATE, "paginate");
    if (pages == NULL || pages[0] < 2) {
        fprintf(stderr, "%s: fewer than two pages\n", book.c_str());
        return 3;
    }
    Sint32 page = pages[0] / 2 + 1;
    turn(ctx, span, breaks, pages[page - 1], false);
    turn(ctx, span, breaks, pages[page], true);
    printf("%s: page %d of %d, %d columns x %d rows, bytes %d to %d\n", book.c_str(), (int)page,
           (int)pages[0], ctx->columns, ctx->rows, (int)pages[page],
           (int)(page < pages[0] ? pages[page + 1] : span->length));
    if (font_size)
        printf("%d x %d display, present: whole cells at %d x %d, %s\n", profile.width,
               profile.height, font_size, font_size,
               present_whole_covered(ctx) ? "rows widened" : "one fill per pixel");
    else
        printf("%d x %d display, present: %s\n", profile.width, profile.height,
               present_two_thirds_way(ctx));
    static const char *const MASKS[PLAIN_MASKS_VARIANTS] = {"portable", "sse2", "avx2", "avx512"};
    int masks = 0;
    while (masks < PLAIN_MASKS_VARIANTS - 1 && plain_masks_variant(masks) != plain_masks_chosen())
        masks++;
    printf("vectors: plain-text masks %s, avx2 layout %s\n", MASKS[masks],
           vectors_avx2() ? "yes" : "no");
    free(pages);
    reflow_free(breaks);
    if (made_up.empty())
        SDL_mmap_freefile(span);
    charactron_free(ctx);
    if (offscreen)
        SDL_FreeSurface(offscreen);
    SDL_Quit();
    return 0;
}
