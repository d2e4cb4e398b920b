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
// mappings between the surfaces) is not counted as a turn.
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include <SDL.h>

#include "bench/phase_marks.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

namespace {

enum { PHASE_PAGINATE, PHASE_LAYOUT, PHASE_PRESENT, PHASE_FLIP };

void turn(Charactron *ctx, const SDL_MemSpan *span, Sint32 start, bool counted) {
    if (counted)
        phase_begin(PHASE_LAYOUT);
    layout_page(ctx, span, &start, NULL);
    if (counted) {
        phase_end(PHASE_LAYOUT, "layout_page");
        phase_begin(PHASE_PRESENT);
    }
    charactron_present(ctx);
    if (counted) {
        phase_end(PHASE_PRESENT, "charactron_present");
        phase_begin(PHASE_FLIP);
    }
    SDL_Flip(SDL_GetVideoSurface());
    if (counted)
        phase_end(PHASE_FLIP, "SDL_Flip");
}

} // namespace

int main(int argc, char **argv) {
    std::string book = argc > 1 ? argv[1] : LECTOV_SHARED_BOOKS "/war-and-peace.txt";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    if (!SDL_SetVideoMode(240, 264, 16, SDL_SWSURFACE | SDL_ANYFORMAT)) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 2;
    }
    const Uint8 *font = open_default_font();
    Charactron *ctx = font ? charactron_open(font, NULL) : NULL;
    if (ctx == NULL) {
        fprintf(stderr, "no 45 x 24 grid: the build's unifont.bin is missing\n");
        return 2;
    }
    SDL_MemSpan *span = SDL_mmap_mapfile(book.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    if (span == NULL) {
        fprintf(stderr, "%s: %s\n", book.c_str(), SDL_GetError());
        return 3;
    }
    phase_begin(PHASE_PAGINATE);
    Sint32 *pages = paginate(ctx, span);
    phase_end(PHASE_PAGINATE, "paginate");
    if (pages == NULL || pages[0] < 2) {
        fprintf(stderr, "%s: fewer than two pages\n", book.c_str());
        return 3;
    }
    Sint32 page = pages[0] / 2 + 1;
    turn(ctx, span, pages[page - 1], false);
    turn(ctx, span, pages[page], true);
    printf("%s: page %d of %d, %d columns x %d rows, bytes %d to %d\n", book.c_str(), (int)page,
           (int)pages[0], ctx->columns, ctx->rows, (int)pages[page],
           (int)(page < pages[0] ? pages[page + 1] : span->length));
    free(pages);
    SDL_mmap_freefile(span);
    charactron_free(ctx);
    SDL_Quit();
    return 0;
}
